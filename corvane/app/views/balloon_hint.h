#pragma once
// A balloon pointing at a control: header, text, an icon and a close button;
// it hides itself after the display time, at the next click or key press
// anywhere else (which still reaches its target) and when the pointed edit is
// changed. It never takes the keyboard.
#include <QFrame>

class QLabel;
class QTimer;

namespace corvane {

class BalloonHint : public QFrame {
    Q_OBJECT
public:
    // Icon kinds: 0 custom, 1 none, 2 application, 3 error, 4 information, 5 question, 6 warning.
    explicit BalloonHint(QWidget* parent);
    void showAt(QWidget* control, const QString& text, int displayMs, int iconKind, const QString& header);
    QString text() const;
    QString header() const;

protected:
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMetaObject::Connection edited_;
    QLabel* icon_;
    QLabel* header_;
    QLabel* text_;
    QTimer* timer_;
};

}  // namespace corvane
