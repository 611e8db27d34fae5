#pragma once
// A left-aligned edit for a whole or a decimal number. It keeps what is typed,
// letters too, so that the editor refuses a text that is no number with the
// field's balloon instead of storing what is left of it; an empty edit reads
// as 0, and an integer edit may show 0 as empty.
#include <QLineEdit>
#include <QRegularExpression>

namespace corvane {

class NumberEdit : public QLineEdit {
    Q_OBJECT
public:
    NumberEdit(int decimals, QWidget* parent = nullptr);

    double value() const;
    int intValue() const;
    void setValue(double v);
    void setZeroEmpty(bool on) { zeroEmpty_ = on; }
    // Whole numbers of at most this many digits, no sign (a year: 4).
    void setUnsignedDigits(int digits);
    // Empty, or a number of the edit's kind (the editors' checks judge the range).
    bool acceptable() const;
    // The balloon the editor shows when the text is no number.
    void setRefusal(const QString& text) { refusal_ = text; }
    const QString& refusal() const { return refusal_; }

private:
    int decimals_;
    bool zeroEmpty_ = false;
    QRegularExpression pattern_;
    QString refusal_;
};

}  // namespace corvane
