#pragma once
// The application's tooltip hide pause: once set, every tooltip shows its text
// for that long. Threading: user-interface thread.

#include <QObject>

#include <functional>

class QPoint;
class QWidget;

namespace typoscope {

class ToolTipPause : public QObject {
    Q_OBJECT
public:
    using ShowText = std::function<void(const QPoint &at, const QString &text, QWidget *owner, int milliseconds)>;

    // Watches the tooltip requests of every widget of the application.
    explicit ToolTipPause(QObject *parent = nullptr);
    ~ToolTipPause() override;

    // Milliseconds; -1 leaves the style's own pause.
    void setPause(int milliseconds) { m_pause = milliseconds; }
    int pause() const { return m_pause; }
    // What shows a tooltip; tests record it.
    void setShowText(ShowText show) { m_showText = std::move(show); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ShowText m_showText;
    int m_pause = -1;
};

} // namespace typoscope
