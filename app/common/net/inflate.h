#pragma once

#include <QByteArray>

// The most a body may grow to when inflated, so that a small compressed
// "bomb" fails instead of filling memory.
inline constexpr qsizetype kInflateLimit = qsizetype(64) * 1024 * 1024;

// Inflates a body that a server sent gzip- or zlib-compressed without saying
// so (no content-encoding), found by its first bytes; any other body comes
// back unchanged, and so does one whose compressed data turns out invalid.
// Fails (MessageException) when the output would pass `limit` bytes.
[[nodiscard]] QByteArray decompressUnlabeled(const QByteArray &bytes, qsizetype limit = kInflateLimit);
