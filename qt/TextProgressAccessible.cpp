/*
 * Lets assistive technology read a progress bar that paints itself. Install registers a factory
 * with Qt, the factory wraps each CTextProgressCtrl it is handed, and the wrapper reads text,
 * position and range from the control at every call, so it holds no copy that could go stale.
 */
#include "TextProgressAccessible.h"

#include "CTextProgressCtrl.h"

#include <mutex>

namespace {

// The name while the bar shows no status line yet.
const QString kUnnamed = QStringLiteral("進度");

QAccessibleInterface* ForTextProgressBars(const QString&, QObject* object)
{
    // The control has no meta-object of its own, so its class is asked of C++.
    if (auto* bar = dynamic_cast<CTextProgressCtrl*>(object))
        return new TextProgressAccessible(bar);
    // Null leaves the object to Qt's other factories.
    return nullptr;
}

} // namespace

TextProgressAccessible::TextProgressAccessible(CTextProgressCtrl* bar)
    : QAccessibleWidget(bar, QAccessible::ProgressBar)
{
}

void TextProgressAccessible::Install()
{
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(ForTextProgressBars); });
}

const CTextProgressCtrl& TextProgressAccessible::Bar() const
{
    // The cast holds because the constructor accepts nothing but a CTextProgressCtrl.
    return static_cast<const CTextProgressCtrl&>(*widget());
}

QString TextProgressAccessible::text(QAccessible::Text kind) const
{
    if (kind != QAccessible::Name && kind != QAccessible::Value)
        return QAccessibleWidget::text(kind);
    return Bar().Text().isEmpty() ? kUnnamed : Bar().Text();
}

void* TextProgressAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The value interface is a second base class, so the cast must adjust the pointer before it
    // turns into void*.
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QVariant TextProgressAccessible::currentValue() const
{
    return Bar().Pos();
}

QVariant TextProgressAccessible::maximumValue() const
{
    return Bar().Maximum();
}

QVariant TextProgressAccessible::minimumValue() const
{
    return Bar().Minimum();
}

QVariant TextProgressAccessible::minimumStepSize() const
{
    return 1;
}
