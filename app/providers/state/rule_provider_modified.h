#pragma once

// When the cache file of a stored rule provider last changed, read once per
// provider record: a member is keyed by the whole record, so a row given an
// equal record reads nothing again, and a provider whose URL (and so its
// file) changed is read anew. None without a file or a time.

#include "app/models/file_info.h"
#include "app/models/rule_provider.h"

#include "platform/cells/async.h"
#include "platform/cells/provider.h"

#include <QCoro/QCoroTask>
#include <QDateTime>

#include <functional>
#include <optional>

// Reads a provider's file information; tests swap it for a counting one.
using RuleProviderFileReader = std::function<QCoro::Task<std::optional<FileInfo>>(ClashProvider)>;
extern const cells::Provider<RuleProviderFileReader> ruleProviderFileReaderProvider;

extern const cells::FutureProviderFamily<std::optional<QDateTime>, ClashProvider> ruleProviderModifiedProvider;
