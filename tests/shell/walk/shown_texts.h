#pragma once

// What a person meets on a screen, read from the widget tree: every text a
// visible kit text widget shows and every accessible name and description
// of a visible widget (and of the painted parts it reports, such as menu
// entries and tabs); the message catalogues to tell which language a text
// is in; and the titles a layout cut although their row had room for them.

#include "app/widgets/account_portal/lm_text.h"
#include "app/widgets/accessibility/accessibility.h"
#include "app/widgets/scaffold/frame_parts.h"
#include "app/widgets/text/text.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QFile>
#include <QFontMetricsF>
#include <QLayout>
#include <QRegularExpression>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

namespace routewalk {

struct ShownText
{
    QString text;
    // The class and object names from the window down to the widget.
    QString where;
};

inline QString pathOf(const QWidget *widget)
{
    QStringList parts;
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        QString part = QString::fromLatin1(typeid(*w).name());
        if (!w->objectName().isEmpty())
            part += u'#' + w->objectName();
        parts.prepend(part);
        if (parts.size() >= 6)
            break;
    }
    return parts.join(u" > ");
}

// Shown: visible up to its window, with some area.
inline bool shown(const QWidget *widget)
{
    return widget->isVisible() && widget->width() > 0 && widget->height() > 0;
}

inline void addAccessible(QList<ShownText> &texts, QAccessibleInterface *iface, const QString &where, int depth)
{
    if (!iface || !iface->isValid() || depth > 3)
        return;
    for (const QAccessible::Text kind : {QAccessible::Name, QAccessible::Description}) {
        const QString text = iface->text(kind).trimmed();
        if (!text.isEmpty())
            texts.append({text, where});
    }
    // Parts painted by the widget itself (menu entries, tabs) are children
    // without a widget of their own.
    for (int i = 0, n = iface->childCount(); i < n && i < 200; ++i) {
        QAccessibleInterface *child = iface->child(i);
        if (child && !qobject_cast<QWidget *>(child->object()))
            addAccessible(texts, child, where + QStringLiteral(" [part]"), depth + 1);
    }
}

// Every text shown in `window`, the window's own name included.
inline QList<ShownText> shownTexts(QWidget *window)
{
    QList<ShownText> texts;
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    widgets.prepend(window);
    for (QWidget *w : widgets) {
        if (!shown(w))
            continue;
        const QString where = pathOf(w);
        if (const auto *block = dynamic_cast<const TextBlockView *>(w))
            texts.append({block->block().text(), where});
        else if (const auto *title = dynamic_cast<const frameparts::BarTitle *>(w))
            texts.append({title->text(), where});
        else if (const auto *text = dynamic_cast<const LmText *>(w))
            texts.append({text->text(), where});
        if (!KitAccessibility::isHidden(w))
            addAccessible(texts, QAccessible::queryAccessibleInterface(w), where, 0);
    }
    texts.erase(std::remove_if(texts.begin(), texts.end(), [](const ShownText &t) { return t.text.trimmed().isEmpty(); }),
                texts.end());
    return texts;
}

// One catalogue's texts, each a fixed text or, for a message with
// arguments, a pattern in which every argument stands for any text.
class Catalogue
{
public:
    struct Entry
    {
        QString key;
        QString text;
        std::optional<QRegularExpression> pattern;
    };

    // `name` as the files are named: en, ja, ru, zh_CN.
    explicit Catalogue(QString name)
        : _name(std::move(name))
    {
        QFile file(QStringLiteral(LARKMOOR_CATALOGUE_DIR "/messages_") + _name + QStringLiteral(".json"));
        if (!file.open(QIODevice::ReadOnly))
            return;
        const nlohmann::json all = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
        if (!all.is_object())
            return;
        for (const auto &[key, value] : all.items()) {
            const QString k = QString::fromStdString(key);
            if (value.is_string()) {
                add(k, QString::fromStdString(value.get<std::string>()), false);
            } else if (value.is_object()) {
                if (value.contains("text") && value["text"].is_string())
                    add(k, QString::fromStdString(value["text"].get<std::string>()), true);
                if (value.contains("plural") && value["plural"].is_object())
                    for (const auto &[form, text] : value["plural"].items())
                        if (text.is_string())
                            add(k, QString::fromStdString(text.get<std::string>()), true);
            }
        }
    }

    [[nodiscard]] const QString &name() const { return _name; }
    [[nodiscard]] bool loaded() const { return !_entries.empty(); }

    // The entry `text` is, when it is one of this catalogue's.
    [[nodiscard]] const Entry *find(const QString &text) const
    {
        if (const auto it = _fixed.find(text); it != _fixed.end())
            return &_entries[it->second];
        for (const Entry &entry : _entries)
            if (entry.pattern && entry.pattern->match(text).hasMatch())
                return &entry;
        return nullptr;
    }
    [[nodiscard]] std::optional<QString> textOf(const QString &key) const
    {
        for (const Entry &entry : _entries)
            if (entry.key == key)
                return entry.text;
        return std::nullopt;
    }

private:
    void add(const QString &key, const QString &text, bool arguments)
    {
        static const QRegularExpression placeholder(QStringLiteral("\\{[A-Za-z0-9_]+(?::[A-Za-z0-9_]+)?\\}"));
        Entry entry{key, text, std::nullopt};
        if (arguments && text.contains(placeholder)) {
            // A pattern needs words of its own to say anything of a text.
            QString literal = text;
            literal.remove(placeholder);
            if (literal.simplified().remove(u' ').size() < 3)
                return;
            QString pattern;
            qsizetype at = 0;
            for (auto it = placeholder.globalMatch(text); it.hasNext();) {
                const auto match = it.next();
                pattern += QRegularExpression::escape(text.mid(at, match.capturedStart() - at)) + QStringLiteral(".+");
                at = match.capturedEnd();
            }
            pattern += QRegularExpression::escape(text.mid(at));
            entry.pattern = QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                                               QRegularExpression::DotMatchesEverythingOption);
        } else {
            _fixed.emplace(text, _entries.size());
        }
        _entries.push_back(std::move(entry));
    }

    QString _name;
    std::vector<Entry> _entries;
    std::map<QString, size_t> _fixed;
};

inline const std::vector<Catalogue> &catalogues()
{
    static const std::vector<Catalogue> all{Catalogue(QStringLiteral("en")), Catalogue(QStringLiteral("ja")),
                                            Catalogue(QStringLiteral("ru")), Catalogue(QStringLiteral("zh_CN"))};
    return all;
}

// A text of another catalogue than `current`'s, which `current` does not
// have: the key and the catalogue it comes from.
struct OldText
{
    ShownText shown;
    QString key;
    QString language;
};

inline std::optional<OldText> oldLanguageOf(const ShownText &text, const QString &current)
{
    const auto &all = catalogues();
    const auto here = std::find_if(all.begin(), all.end(), [&](const Catalogue &c) { return c.name() == current; });
    if (here == all.end() || here->find(text.text))
        return std::nullopt;
    for (const Catalogue &other : all) {
        if (other.name() == current)
            continue;
        if (const Catalogue::Entry *entry = other.find(text.text)) {
            // The same text under the key in the current language is no
            // sign of the other one.
            if (here->textOf(entry->key) == text.text)
                continue;
            return OldText{text, entry->key, other.name()};
        }
    }
    return std::nullopt;
}

// A title cut where its row had room for the whole of it: the text's own
// width fits in its parent less the widths its neighbours on the same line
// need.
struct CutTitle
{
    QString text;
    QString where;
    int natural = 0;
    int room = 0;
    int width = 0;
};

// The width free for the widget in its line: from its left edge to the
// nearest neighbour on its right on the same line, or, without one, to the
// parent's edge less the inset its line keeps on the left.
inline int roomOf(const QWidget *widget)
{
    const QWidget *parent = widget->parentWidget();
    if (!parent)
        return widget->width();
    const QRect mine = widget->geometry();
    int left = mine.left();
    int right = -1;
    for (const QObject *object : parent->children()) {
        const auto *sibling = qobject_cast<const QWidget *>(object);
        if (!sibling || sibling == widget || !shown(sibling) || sibling->isWindow())
            continue;
        const QRect theirs = sibling->geometry();
        // On the same line, and not lying over or under the widget.
        if (theirs.bottom() < mine.top() || theirs.top() > mine.bottom() || theirs.intersects(mine))
            continue;
        left = std::min(left, theirs.left());
        if (theirs.left() >= mine.right() && (right < 0 || theirs.left() < right))
            right = theirs.left();
    }
    if (right < 0)
        right = parent->width() - left;
    return right - mine.left();
}

inline std::optional<CutTitle> cutWithRoom(QWidget *w)
{
    if (!shown(w))
        return std::nullopt;
    QString text;
    int natural = 0;
    if (const auto *block = dynamic_cast<const TextBlockView *>(w)) {
        if (!block->block().isCut())
            return std::nullopt;
        text = block->block().text();
        natural = block->sizeHint().width();
    } else if (const auto *lm = dynamic_cast<const LmText *>(w)) {
        if (!lm->elided())
            return std::nullopt;
        text = lm->text();
        natural = lm->sizeHint().width();
    } else if (const auto *title = dynamic_cast<const frameparts::BarTitle *>(w)) {
        if (!title->elided())
            return std::nullopt;
        text = title->text();
        natural = title->naturalWidth();
    } else {
        return std::nullopt;
    }
    const int room = roomOf(w);
    if (natural > room)
        return std::nullopt;
    return CutTitle{text, pathOf(w), natural, room, w->width()};
}

inline QList<CutTitle> cutTitles(QWidget *window)
{
    QList<CutTitle> cut;
    for (QWidget *w : window->findChildren<QWidget *>())
        if (const std::optional<CutTitle> found = cutWithRoom(w))
            cut.append(*found);
    return cut;
}

} // namespace routewalk
