/*
 * Rewrites loosely typed text as YAML, one line at a time, steered by the schema. `relaxYaml`
 * builds a `Relaxer`, whose `run` measures each line's indentation and tries the line as a key
 * first and as value text otherwise. A stack of open maps, root at the bottom, decides which map a
 * key belongs to and how far its output is indented. Each key written also replaces the block that
 * says how value lines below it are laid out, so lines must be handled in source order and one
 * `Relaxer` serves one text.
 */
#include "app/editor_schema/relaxed_yaml.h"

#include <QRegularExpression>

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

const QRegularExpression &namedKeyPattern()
{
    // The gap after the colon is captured on its own, so that `_keyLine` can tell `key: a:b` from
    // `key:a:b`.
    static const QRegularExpression pattern(u"^([A-Za-z][A-Za-z0-9-]*)\\s*[:：](\\s*)(.*)$"_s,
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

const QRegularExpression &freeKeyPattern()
{
    static const QRegularExpression pattern(u"^('[^']*'|\"[^\"]*\"|[^\\s#'\"{\\[\\-][^#]*?)\\s*:(?:\\s+(.*))?$"_s,
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// A flow list or map, or a block scalar.
const QRegularExpression &nodeStartPattern()
{
    static const QRegularExpression pattern(u"^[\\[{|>]"_s);
    return pattern;
}

const QRegularExpression &listSeparator()
{
    static const QRegularExpression pattern(u"[,，]"_s);
    return pattern;
}

const QString &plainUnsafeStart()
{
    // An entry that begins with one of these is quoted even where YAML would accept it plain, as
    // with `-1`.
    static const QString chars = u"-?:,[]{}#&*!|>%@`'\""_s;
    return chars;
}

QString spaces(int count)
{
    return QString(qMax(0, count), u' ');
}

QString trimEnd(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

// Cuts a trailing " #" comment; a leading quoted text is skipped first, so a
// " #" inside it stays.
QString stripComment(const QString &text)
{
    // The key patterns have already consumed the space before the value, so a value that is all
    // comment starts with `#` itself.
    if (text.startsWith(u'#'))
        return {};
    qsizetype from = 0;
    if (text.startsWith(u'\'') || text.startsWith(u'"')) {
        // In `"a #b" #c` the closing quote is at 5, the search from there cuts at 6, and `"a #b"`
        // remains. Without a closing quote the search starts at 0.
        const qsizetype closing = text.indexOf(text.at(0), 1);
        from = closing >= 0 ? closing : 0;
    }
    const qsizetype cut = text.indexOf(u" #"_s, from);
    return trimEnd(cut >= 0 ? text.left(cut) : text);
}

// A list entry's text as a YAML scalar: kept when already quoted or safe as a
// plain scalar, else single-quoted with single quotes doubled.
QString safeScalar(const QString &text)
{
    // The size check keeps a lone quote character from passing as quoted text; it becomes `''''`
    // below.
    if (text.size() > 1 && (text.front() == u'\'' || text.front() == u'"') && text.back() == text.front())
        return text;
    if (!text.isEmpty() && !plainUnsafeStart().contains(text.front()) && !text.contains(u": "_s)
        && !text.contains(u" #"_s) && !text.endsWith(u':'))
        return text;
    QString quoted = text;
    quoted.replace(u'\'', u"''"_s);
    return u'\'' + quoted + u'\'';
}

struct Item
{
    QString text;
    int markerLength = 0;
};

// A list entry: "-" and whitespace or a lone "-"; the loose form also takes "-"
// directly followed by text that does not start with "-".
std::optional<Item> itemOf(const QString &content, bool strict)
{
    if (!content.startsWith(u'-'))
        return std::nullopt;
    if (content.size() == 1)
        return Item{{}, 1};
    qsizetype at = 1;
    while (at < content.size() && content.at(at).isSpace())
        ++at;
    if (at > 1)
        return Item{content.mid(at), int(at)};
    // `-a` is the entry `a` here, but `--` and `---` are no entries.
    if (!strict && content.at(1) != u'-')
        return Item{content.mid(1), 1};
    return std::nullopt;
}

// An open map. `outIndent` is where its keys are written; `openIndent` is the source indent of the
// key that opened it, -1 for the root so that any indent lies deeper; `keyIndent` is the source
// indent of its first key, unset until that key arrives.
struct Frame
{
    YamlNode node;
    int outIndent = 0;
    int openIndent = -1;
    std::optional<int> keyIndent;
};

// Layout for the lines below the latest key: entries of a scalar list, or text indented relative
// to `firstIndent`, the source indent of the first such line.
struct Block
{
    int outIndent = 0;
    bool scalarList = false;
    std::optional<int> firstIndent;
};

struct Field
{
    QString key;
    YamlNode node;
};

// Returns the schema's own spelling along with the node, so a key typed in the wrong case is
// written correctly. The first match wins.
std::optional<Field> fieldIgnoringCase(const YamlSchema &node, const QString &key)
{
    const QString lower = key.toLower();
    const YamlFields fields = node.fieldsFor(std::nullopt);
    for (const auto &[name, child] : fields.entries()) {
        if (name.toLower() == lower)
            return Field{name, child};
    }
    return std::nullopt;
}

class Relaxer
{
public:
    Relaxer(YamlNode root, const std::optional<QString> &header)
    {
        _frames.push_back(Frame{std::move(root), 0, -1, std::nullopt});
        if (header) {
            _header = QRegularExpression(u'^' + QRegularExpression::escape(*header) + u"\\s*[:：]\\s*$"_s,
                                         QRegularExpression::CaseInsensitiveOption);
        }
    }

    QString run(const QString &text)
    {
        for (const QString &line : text.split(u'\n')) {
            const auto [indent, content] = _split(line);
            if (content.isEmpty() || content.startsWith(u'#'))
                continue;
            // The heading is skipped only before the first key; later the same word can be a real
            // key.
            if (!_started && _header && _header->match(content).hasMatch())
                continue;
            _line(indent, content);
        }
        return _out.join(u'\n') + u'\n';
    }

private:
    // Space and no-break space count one, tab and ideographic space two.
    static std::pair<int, QString> _split(const QString &line)
    {
        int indent = 0;
        qsizetype at = 0;
        for (; at < line.size(); ++at) {
            const QChar c = line.at(at);
            if (c == u' ' || c == QChar(0x00A0))
                indent += 1;
            else if (c == u'\t' || c == QChar(0x3000))
                indent += 2;
            else
                break;
        }
        return {indent, trimEnd(line.mid(at))};
    }

    void _line(int indent, const QString &content)
    {
        // A pasted list entry that holds a group's first key becomes the map.
        if (!_started) {
            // For `- name: x` at indent 0 the key counts as standing at indent 2, in line with the
            // fields below it. Only keys known to the schema qualify, so other list entries stay
            // values.
            if (const auto item = itemOf(content, true); item && _keyLine(indent + item->markerLength, item->text, true))
                return;
        }
        if (!_keyLine(indent, content, false))
            _valueLine(indent, content);
    }

    // Writes the line as a key and returns true, or returns false with nothing changed. Keys known
    // to an open map's schema come first; a free key is tried next unless `knownOnly` is set.
    bool _keyLine(int indent, const QString &text, bool knownOnly)
    {
        if (const auto named = namedKeyPattern().match(text); named.hasMatch()) {
            const QString key = named.captured(1);
            const QString value = named.captured(3);
            std::vector<int> candidates;

            for (int i = 0; i < int(_frames.size()); ++i) {
                if (auto found = fieldIgnoringCase(*_frames[size_t(i)].node, key)) {
                    candidates.push_back(i);
                }
            }
            // Without a space after the colon, the value must hold no further colon: `key:80`
            // passes, `key:a:b` does not.
            if (!candidates.empty()
                && (!named.captured(2).isEmpty() || value.isEmpty() || !value.contains(u':'))) {
                const int at = _pick(candidates, indent);
                // The field as the picked frame's schema writes it.
                const std::optional<Field> field = fieldIgnoringCase(*_frames[size_t(at)].node, key);
                _enter(at, indent);
                _emitKey(at, field->key, field->node, value, indent);
                return true;
            }
        }
        if (knownOnly)
            return false;
        const auto free = freeKeyPattern().match(text);
        if (!free.hasMatch())
            return false;
        std::vector<int> all(_frames.size());
        for (int i = 0; i < int(all.size()); ++i)
            all[size_t(i)] = i;
        const int at = _pick(all, indent);
        _enter(at, indent);
        // A free key takes the map's value schema; without one it is treated as a map, so keys
        // nested below it still get a frame.
        const YamlNode &item = _frames[size_t(at)].node->item;
        _emitKey(at, free.captured(1), item ? item : yamlschema::map(), free.captured(2), indent);
        return true;
    }

    // Prefers the innermost candidate whose keys stand at exactly this indent, then the innermost
    // one the indent is deep enough for, then the outermost. The last step lets a key known only
    // to an inner map land there even when typed without indentation. `candidates` must be
    // ascending and not empty.
    int _pick(const std::vector<int> &candidates, int indent) const
    {
        for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
            if (_frames[size_t(*it)].keyIndent == indent)
                return *it;
        }
        for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
            const Frame &frame = _frames[size_t(*it)];
            if (frame.keyIndent ? *frame.keyIndent <= indent : frame.openIndent < indent)
                return *it;
        }
        return candidates.front();
    }

    void _enter(int at, int indent)
    {
        // Closes the maps nested deeper than `at`; the root at index 0 always stays.
        _frames.resize(size_t(at) + 1);
        _started = true;
        if (!_frames.back().keyIndent)
            _frames.back().keyIndent = indent;
    }

    void _emitKey(int at, const QString &key, const YamlNode &node, const QString &value, int indent)
    {
        const int outIndent = _frames[size_t(at)].outIndent;
        const QString prefix = spaces(outIndent);
        const QString stripped = stripComment(value);
        // A scalar list's value is split into entries unless it starts a YAML node such as `[a,
        // b]`, which is copied like other values. Copied values keep their trailing comment, split
        // ones lose it.
        if (!stripped.isEmpty() && (!node->isScalarList() || nodeStartPattern().match(stripped).hasMatch())) {
            _out.append(prefix + key + u": "_s + value);
            _block = Block{outIndent + 2, false, std::nullopt};
            return;
        }
        _out.append(prefix + key + u':');
        _block = Block{outIndent + 2, node->isScalarList(), std::nullopt};
        if (!stripped.isEmpty())
            _entries(stripped);
        else if (node->kind == YamlKind::map)
            _frames.push_back(Frame{node, outIndent + 2, indent, std::nullopt});
    }

    void _valueLine(int indent, const QString &content)
    {
        if (_block && _block->scalarList) {
            if (const auto item = itemOf(content, false)) {
                const QString text = stripComment(item->text);
                _out.append(spaces(_block->outIndent) + (text.isEmpty() ? u"-"_s : u"- "_s + safeScalar(text)));
                return;
            }
            if (!nodeStartPattern().match(content).hasMatch()) {
                _entries(stripComment(content));
                return;
            }
        }
        if (!_block) {
            _out.append(spaces(indent) + content);
            return;
        }
        if (!_block->firstIndent)
            _block->firstIndent = indent;
        // With the block at 2 and the first line at 6, a line at 8 is written at 4, and a line at
        // 4 is written at 2, not left of the block.
        _out.append(spaces(_block->outIndent + qMax(0, indent - *_block->firstIndent)) + content);
    }

    // Empty parts are dropped, so `a,,b,` gives two entries.
    void _entries(const QString &text)
    {
        const int indent = _block ? _block->outIndent : 0;
        for (const QString &part : text.split(listSeparator())) {
            const QString entry = part.trimmed();
            if (!entry.isEmpty())
                _out.append(spaces(indent) + u"- "_s + safeScalar(entry));
        }
    }

    std::vector<Frame> _frames;
    QList<QString> _out;
    std::optional<Block> _block;
    // Set by `_enter` at the first key; from then on headings and leading list markers get no
    // special treatment.
    bool _started = false;
    std::optional<QRegularExpression> _header;
};

} // namespace

std::optional<QString> relaxYaml(const QString &text, EditorSchema schema)
{
    YamlNode root = schemaRoot(schema);
    if (!root || root->kind != YamlKind::map)
        return std::nullopt;
    return Relaxer(std::move(root), headerKey(schema)).run(text);
}
