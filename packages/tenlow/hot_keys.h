#pragma once

// Global hot keys of the native library: the registered set, replaced whole,
// and the stream of the ids of those pressed.

#include "packages/tenlow/tenlow_records.h"
#include "packages/tenlow/tenlow_stream.h"

#include <QCoroTask>
#include <QList>

// Unregisters every hot key, then registers these; one failure per hot key
// that could not be registered (an empty list unregisters all). A failure of
// the whole call raises TenlowFailure with the library's text.
[[nodiscard]] QCoro::Task<QList<HotKeyFailure>> setHotKeys(QList<HotKeySpec> hotKeys);

// The id of a registered hot key each time it is pressed. Opening a second
// stream ends the first.
[[nodiscard]] tenlow::TenlowStream<quint32> hotKeyEvents();
