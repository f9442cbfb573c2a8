#pragma once

// The records and enumerations that cross into the native support library.
// Fields are listed in wire order: the codec writes and reads them as listed.

#include "app/foundation/records/record.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

enum class IpcEventKind { connected, message, disconnected, failed };

constexpr auto enumTable(IpcEventKind)
{
    return EnumTable<IpcEventKind, 4>{"IpcEventKind",
                                      {{{IpcEventKind::connected, "connected"},
                                        {IpcEventKind::message, "message"},
                                        {IpcEventKind::disconnected, "disconnected"},
                                        {IpcEventKind::failed, "failed"}}}};
}

enum class HotKeyModifier { alt, capsLock, control, fn, meta, shift };

constexpr auto enumTable(HotKeyModifier)
{
    return EnumTable<HotKeyModifier, 6>{"HotKeyModifier",
                                        {{{HotKeyModifier::alt, "alt"},
                                          {HotKeyModifier::capsLock, "capsLock"},
                                          {HotKeyModifier::control, "control"},
                                          {HotKeyModifier::fn, "fn"},
                                          {HotKeyModifier::meta, "meta"},
                                          {HotKeyModifier::shift, "shift"}}}};
}

// What the socket server reports: a client came or went, a message arrived,
// or the server itself failed.
struct IpcEvent : Record<IpcEvent>
{
    IpcEventKind kind = IpcEventKind::connected;
    // The client concerned, where the library knows it.
    std::optional<quint32> connectionId;
    // One whole message of a `message` event; empty for the other kinds.
    QByteArray data;
    // The reason of a `disconnected` event (absent: an orderly close) or the
    // error text of a `failed` one.
    std::optional<QString> message;

    static auto fields()
    {
        using namespace rec;
        return std::tuple{
            field(&IpcEvent::kind, "kind"),
            field(&IpcEvent::connectionId, "connectionId"),
            field(&IpcEvent::data, "data"),
            field(&IpcEvent::message, "message"),
        };
    }
    static constexpr std::string_view typeName = "IpcEvent";
};

// A global hot key to register.
struct HotKeySpec : Record<HotKeySpec>
{
    // The position of the hot key's command in HotAction, 0 to 11.
    quint32 id = 0;
    // A USB HID usage code: usage page in the high 16 bits, usage in the low.
    quint32 keyCode = 0;
    // Never empty.
    QList<HotKeyModifier> modifiers;

    static auto fields()
    {
        using namespace rec;
        return std::tuple{
            field(&HotKeySpec::id, "id"),
            field(&HotKeySpec::keyCode, "keyCode"),
            field(&HotKeySpec::modifiers, "modifiers"),
        };
    }
    static constexpr std::string_view typeName = "HotKeySpec";
};

// A hot key that could not be registered, and why.
struct HotKeyFailure : Record<HotKeyFailure>
{
    quint32 id = 0;
    QString message;

    static auto fields()
    {
        using namespace rec;
        return std::tuple{
            field(&HotKeyFailure::id, "id"),
            field(&HotKeyFailure::message, "message"),
        };
    }
    static constexpr std::string_view typeName = "HotKeyFailure";
};

// A foldable block of lines (0-based, both ends included).
struct TenlowFoldRange : Record<TenlowFoldRange>
{
    qint32 startLine = 0;
    qint32 endLine = 0;

    static auto fields()
    {
        using namespace rec;
        return std::tuple{
            field(&TenlowFoldRange::startLine, "startLine"),
            field(&TenlowFoldRange::endLine, "endLine"),
        };
    }
    static constexpr std::string_view typeName = "TenlowFoldRange";
};

// An indentation block; its guide line is drawn at `leadingColumns`.
struct GuideBlock : Record<GuideBlock>
{
    qint32 startLine = 0;
    qint32 endLine = 0;
    qint32 indentLevel = 0;
    qint32 leadingColumns = 0;

    static auto fields()
    {
        using namespace rec;
        return std::tuple{
            field(&GuideBlock::startLine, "startLine"),
            field(&GuideBlock::endLine, "endLine"),
            field(&GuideBlock::indentLevel, "indentLevel"),
            field(&GuideBlock::leadingColumns, "leadingColumns"),
        };
    }
    static constexpr std::string_view typeName = "GuideBlock";
};
