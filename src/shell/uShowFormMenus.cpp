/*
 * Declares the menus as tables of action names and builds QMenus from them through a
 * caller-supplied lookup. In these tables "-" is a separator, a trailing ">" opens a submenu, and
 * "<" returns to the top menu. BuildMainMenu also returns the menu bar's actions in menu order.
 * ResolveShortcutClashes uses that order so that the first action holding a key keeps it.
 */
#include "uShowFormMenus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

namespace {

// The names are looked up by the caller's lookup, and a name it does not resolve is left out of
// the menu.
constexpr const char *kFiles[] = {"waOpenFile", "naPasteFile", "naCloseFile", "-",
                                  "naRecent1",  "naRecent2",   "naRecent3",   "naRecent4",
                                  "naRecent5",  "naRecent6",   "naRecent7",   "naRecent8",
                                  "naRecent9",  "naRecent10"};
constexpr const char *kVideo[] = {"caFullscreen",
                                  "caPreviewform",
                                  "caBasculerVue",
                                  "-",
                                  "caFlipVertical",
                                  "caFlipHorizontal",
                                  "-",
                                  "naForcerNormal",
                                  "naForcer4x3",
                                  "naForcer16x9",
                                  "naForcerNative",
                                  "-",
                                  "caMute"};
constexpr const char *kImages[] = {"naGrab",
                                   "naCopy",
                                   "-",
                                   "naBmpExtension",
                                   "naJpegExtension",
                                   "naPngExtension",
                                   "naAjouterTimeStamp",
                                   "naAjouterNumero",
                                   "baImageDeinterlacer",
                                   "-",
                                   "naShowImagette",
                                   "naShowSaveImages"};
constexpr const char *kInlay[] = {"caInsertTextOn",      "caSliders",        "naInsertTimestamp",
                                  "naInsertNumero",      "naInsertDatecode", "naInsertTimecode",
                                  "naInsertSysdateTime", "naInsertPerso",    "-",
                                  "naShowDVIncrust",     "naShowIncrust"};
constexpr const char *kHelp[] = {"caHelp",  "caScript",   "caOptions",
                                 "caAbout", "naHomePage", "naQuit"};

constexpr TMenuDef kMainMenu[] = {
    {"Files", kFiles}, {"Video", kVideo}, {"Images", kImages}, {"Inlay", kInlay}, {"?", kHelp}};

// This is the only table here that uses a submenu. The entries between "Settings panel>" and "<"
// go into that submenu.
constexpr const char *kVideoContext[] = {"naGrab",
                                         "naCopy",
                                         "-",
                                         "caFullscreen",
                                         "-",
                                         "naForcerNormal",
                                         "naForcerNative",
                                         "naForcer4x3",
                                         "naForcer16x9",
                                         "-",
                                         "caMute",
                                         "caInsertTextOn",
                                         "caFlipVertical",
                                         "caFlipHorizontal",
                                         "-",
                                         "caSliders",
                                         "-",
                                         "Settings panel>",
                                         "naShowSaveImages",
                                         "naShowImagette",
                                         "naShowIncrust",
                                         "caOptions",
                                         "caScript",
                                         "caHelp",
                                         "caAbout",
                                         "<",
                                         "-",
                                         "naRecent1",
                                         "naRecent2",
                                         "naRecent3",
                                         "naRecent4",
                                         "-",
                                         "naQuit"};

} // namespace

std::span<const TMenuDef> MainMenuTable()
{
    return kMainMenu;
}

std::span<const char *const> VideoContextMenuTable()
{
    return kVideoContext;
}

// Entries are added to target, which starts as menu. A ">" entry creates a submenu on the top
// menu, even when another submenu is open, and makes it the target. "<" resets the target to the
// top menu.
void BuildMenu(QMenu &menu, std::span<const char *const> entries, const TActionLookup &lookup)
{
    QMenu *target = &menu;
    for (const char *entry : entries) {
        const QString name = QString::fromLatin1(entry);
        if (name == QLatin1String("-")) {
            target->addSeparator();
        } else if (name.endsWith(u'>')) {
            // chopped(1) removes the ">", so the submenu's title is the rest of the entry.
            target = menu.addMenu(name.chopped(1));
            target->setToolTip(QStringLiteral("Display the panels to change settings"));
            target->setToolTipsVisible(true);
        } else if (name == QLatin1String("<")) {
            target = &menu;
        } else if (QAction *action = lookup(name)) {
            target->addAction(action);
        }
    }
}

QList<QAction *> BuildMainMenu(QMenuBar &bar, const TActionLookup &lookup)
{
    QList<QAction *> ordered;
    // Menus are added in table order, and each menu's own actions are then collected in their
    // order.
    for (const TMenuDef &def : kMainMenu) {
        QMenu *menu = bar.addMenu(QString::fromLatin1(def.title));
        menu->setToolTipsVisible(true);
        BuildMenu(*menu, def.entries, lookup);
        // Separators and submenu entries are skipped, so actions inside a submenu are not
        // returned.
        for (QAction *action : menu->actions())
            if (!action->isSeparator() && !action->menu())
                ordered << action;
    }
    return ordered;
}

// Walks the actions in order and keeps each key only for its first holder, comparing keys by their
// portable text. An action listed twice is handled once. For example, if A has Ctrl+G and B has
// Ctrl+G and F5, B keeps only F5 and is returned.
QList<QAction *> ResolveShortcutClashes(const QList<QAction *> &ordered)
{
    QSet<QString> taken;
    QSet<QAction *> seen;
    QList<QAction *> silenced;
    for (QAction *action : ordered) {
        if (!action || seen.contains(action))
            continue;
        seen.insert(action);
        const QList<QKeySequence> keys = action->shortcuts();
        QList<QKeySequence> kept;
        for (const QKeySequence &key : keys) {
            const QString text = key.toString(QKeySequence::PortableText);
            // Empty sequences are dropped as well. An action holding one therefore gets a shorter
            // list and is returned as silenced.
            if (key.isEmpty() || taken.contains(text))
                continue;
            taken.insert(text);
            kept << key;
        }
        // Only actions whose shortcut list got shorter are rewritten and returned.
        if (kept.size() != keys.size()) {
            action->setShortcuts(kept);
            silenced << action;
        }
    }
    return silenced;
}
