#pragma once
// `shell`: the folder tree. Folders only, listed in the background by a model
// that never opens a file; the selected folder kept across the model's
// refreshes; the folder commands of its menu `PopupMenu2`.
// Threading: user-interface thread.

#include <QTreeView>

#include <QPersistentModelIndex>
#include <QString>

#include <functional>
#include <memory>

class QFileSystemModel;
class QAbstractFileIconProvider;
class QMenu;
class QMimeData;

namespace typoscope {

class Platform;

class ShellTree : public QTreeView {
    Q_OBJECT
public:
    ShellTree(Platform &platform, QWidget *parent = nullptr);
    ~ShellTree() override;

    // The path of the folder selected in the tree; empty when none is.
    QString CurrentFolder() const;
    QModelIndex selectedFolderNode() const;
    // Selects a folder; the selection change is reported as folderChanged.
    // Returns false when the tree cannot show that path.
    bool selectFolder(const QString &path);

    QMenu *popupMenu() const { return m_popup; }
    void Explore1Click();
    void Open1Click();
    void Properties2Click();

    // The tree takes drops exactly when accepts says the data is the samples
    // list's own drag, wherever over the tree; the drop is ours to handle,
    // never the model's.
    void setDropAcceptance(std::function<bool(const QMimeData *)> accepts);

signals:
    // The selected folder changed: by the user, by the program, or by the
    // folder's removal; never by a refresh that kept it.
    void folderChanged();
    // The samples list's entries were dropped; node is the folder under the
    // pointer, invalid when there was none.
    void entriesDropped(const QPersistentModelIndex &node);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool acceptsDrag(QDropEvent *event);

    void buildModel();
    void buildMenu();
    void keepSelectionBeforeRemoval(const QModelIndex &parent, int first, int last);
    void restoreSelectionAfterRemoval();
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;

    Platform &m_platform;
    // The model does not own its icon provider: it is ours, and outlives the model.
    std::unique_ptr<QAbstractFileIconProvider> m_iconProvider;
    QFileSystemModel *m_model = nullptr; // read-only
    QMenu *m_popup = nullptr;
    // The selected folder while the model refreshes a listing.
    QString m_folderKeptAcrossRefresh;
    bool m_restoringSelection = false;
    // A folder the program selected is kept in view while the model lists
    // and sorts its siblings, until the user scrolls the tree.
    bool m_keepSelectionInView = false;
    void scrollSelectionIntoView();
    std::function<bool(const QMimeData *)> m_acceptsDrop;
};

} // namespace typoscope
