#pragma once
// `TSplash`: the start-up splash and, as a second instance, the about box.
// Both run a 3000 ms timer from their creation that closes them once; every
// close announces itself first (the main window draws its empty-list notice).
// Threading: user-interface thread.

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;

namespace typoscope {

class Platform;

inline const QString kMakerWebAddress = QStringLiteral("https://typoscope.example.org");
inline const QString kSupportMailAddress = QStringLiteral("support@typoscope.example.org");
inline const QString kSupportMailSubject = QStringLiteral("Korvanta Typoscope");

// A picture drawn in code that reports clicks and double clicks.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    using Painter = void (*)(QPainter &, const QRect &);
    PictureBox(Painter painter, QWidget *parent);

signals:
    void clicked();
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    Painter m_painter;
};

class TSplash : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTimerInterval = 3000;

    explicit TSplash(Platform &platform, QWidget *parent = nullptr);

    // lVersion: "v" followed by the version text (GetVersionText).
    void setVersionText(const QString &versionText);
    // The start-up splash: shown modeless on top, with picture and version
    // only, and painted at once.
    void showSplash(const QString &versionText);
    // Info > "About": stops the timer, shows the buttons and icons, sets the
    // version, and shows the box modally unless it is already showing.
    void About1Click(const QString &versionText);

    PictureBox *Image1 = nullptr; // the picture
    QFrame *Panel1 = nullptr;
    QLabel *lVersion = nullptr;
    PictureBox *Image2 = nullptr;   // web icon
    PictureBox *Image3 = nullptr;   // mail icon
    QPushButton *Button1 = nullptr; // "Read Me.."
    QPushButton *Button2 = nullptr; // "Close"
    QTimer *Timer1 = nullptr;

    void Timer1Timer();
    void Image1DblClick();
    void Image2Click();
    void Image3Click();
    void Button1Click();
    void Button2Click();

signals:
    // Runs before the box hides, on every close, also of a box never shown.
    void closing();

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormClose();

    Platform &m_platform;
    bool m_timerFired = false;
};

} // namespace typoscope
