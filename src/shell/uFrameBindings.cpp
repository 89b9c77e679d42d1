/*
 * Two-way bindings between widgets and actions. Each widget signal calls the action's setter only
 * when the value differs, so a change does not apply again. Each update from the action is added
 * to the action's after-apply chain and sets the widget under a QSignalBlocker, so it does not
 * echo back as a user change. chain does for TCheckAction's events what AfterApply does for
 * OnAfterApply: it keeps any handler already bound and runs fn after it.
 */
#include "uFrameBindings.h"

#include "actions/uScriptAction.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>

namespace {

template <typename F> void chain(TCheckAction::TEvent &event, F fn)
{
    auto previous = event;
    event = [previous, fn] {
        if (previous)
            previous();
        fn();
    };
}

QString withTrailingSlash(const QString &folder)
{
    return folder.isEmpty() || folder.endsWith(u'/') ? folder : folder + u'/';
}

} // namespace

namespace bindings {

// A folder edit waits for editingFinished, so a half-typed path never reaches the action; other
// edits follow every keystroke through textEdited, which setText does not emit.
void Text(TWidestringAction *a, QLineEdit *edit, bool trailingSlash)
{
    if (trailingSlash)
        QObject::connect(edit, &QLineEdit::editingFinished, edit, [a, edit] {
            const QString folder = withTrailingSlash(edit->text());
            if (a->Value() != folder)
                a->SetValue(folder);
        });
    else
        QObject::connect(edit, &QLineEdit::textEdited, edit,
                         [a](const QString &t) { a->SetValue(t); });
    AfterApply(a, [edit](const QString &v) {
        if (edit->text() != v)
            edit->setText(v);
    });
}

namespace {

// The widget's change sets the action when it differs; the action's apply
// sets the widget without its change signal.
template <typename A, typename W, typename Changed, typename Set>
void bothWays(A *a, W *widget, Changed changed, Set set)
{
    QObject::connect(widget, changed, widget, [a](auto v) {
        if (a->Value() != v)
            a->SetValue(v);
    });
    // Blocking the widget's signals keeps this programmatic set from running the connection above.
    AfterApply(a, [widget, set](const auto &v) {
        const QSignalBlocker block(widget);
        (widget->*set)(v);
    });
}

} // namespace

void Spin(TIntegerAction *a, QSpinBox *spin)
{
    bothWays(a, spin, &QSpinBox::valueChanged, &QSpinBox::setValue);
}

void Check(TBooleanAction *a, QAbstractButton *box)
{
    bothWays(a, box, &QAbstractButton::toggled, &QAbstractButton::setChecked);
}

// Check actions keep their state in Checked rather than Value, and report it through separate true
// and false events, so both get the same update.
void Check(TCheckAction *a, QAbstractButton *box)
{
    QObject::connect(box, &QAbstractButton::toggled, box, [a](bool on) {
        if (a->Checked() != on)
            a->SetChecked(on);
    });
    const auto follow = [a, box] {
        const QSignalBlocker block(box);
        box->setChecked(a->Checked());
    };
    chain(a->OnAfterTrueApply, follow);
    chain(a->OnAfterFalseApply, follow);
}

void Pair(TIntegerAction *a, QRadioButton *zero, QRadioButton *other, int otherValue)
{
    Choice(a, {{zero, 0}}, other, otherValue);
}

void Choice(TIntegerAction *a, std::initializer_list<std::pair<QRadioButton *, int>> exact,
            QRadioButton *other, int otherValue)
{
    const std::vector<std::pair<QRadioButton *, int>> buttons(exact);
    // Maps a value to its exact button, or to other when no exact button has it.
    const auto buttonOf = [buttons, other](qint32 v) {
        for (const auto &[button, value] : buttons)
            if (value == v)
                return button;
        return other;
    };
    for (const auto &[button, value] : buttons)
        QObject::connect(button, &QRadioButton::toggled, button, [a, value](bool on) {
            if (on && a->Value() != value)
                a->SetValue(value);
        });
    QObject::connect(other, &QRadioButton::toggled, other,
                     [a, buttonOf, other, otherValue](bool on) {
                         // Toggling other sets otherValue only when the value is not already one
                         // that other stands for. E.g. with exact {bmp 0, png 2}, other jpeg and
                         // otherValue 1, a value of 5 stays 5 when jpeg is checked, while coming
                         // from 0 it becomes 1.
                         if (on && buttonOf(a->Value()) != other)
                             a->SetValue(otherValue);
                     });
    AfterApply(a, [buttonOf](const qint32 &v) {
        QRadioButton *button = buttonOf(v);
        // Handlers ignore toggled(false), so the auto-exclusive uncheck of the previous button
        // sets nothing.
        const QSignalBlocker block(button);
        button->setChecked(true);
    });
}

} // namespace bindings
