#pragma once

#include <QAccessibleWidget>

class CTextProgressCtrl;

// What assistive technology sees of the text progress bar, which paints
// itself: a progress bar whose value is the position (0 to 100) and whose
// name is the status line it shows.
class TextProgressAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit TextProgressAccessible(CTextProgressCtrl* bar);

    QString text(QAccessible::Text kind) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant&) override {} // the user cannot move it
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

    // Makes Qt use this interface for every CTextProgressCtrl; once is enough.
    static void Install();

private:
    const CTextProgressCtrl& Bar() const;
};
