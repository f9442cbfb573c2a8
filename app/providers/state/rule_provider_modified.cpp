/*
 * Looks up a rule provider's file information through a replaceable reader and keeps only its
 * modification time.
 */
#include "app/providers/state/rule_provider_modified.h"

#include "app/common/files/rule_provider_files.h"

namespace {

// The provider is taken by value because the coroutine may outlast the caller's reference across
// the wait.
QCoro::Task<std::optional<QDateTime>> readModified(cells::Ref &ref, ClashProvider provider)
{
    // Read and not watched: replacing the reader does not by itself recompute a time already read.
    const RuleProviderFileReader reader = ref.read(ruleProviderFileReaderProvider);
    const std::optional<FileInfo> info = co_await reader(std::move(provider));
    if (!info)
        co_return std::nullopt;
    co_return info->lastModified;
}

} // namespace

const cells::Provider<RuleProviderFileReader> ruleProviderFileReaderProvider{
    "ruleProviderFileReaderProvider",
    [](cells::Ref &) -> RuleProviderFileReader { return [](ClashProvider p) { return ClashProviderExt::fileInfo(std::move(p)); }; }};

const cells::FutureProviderFamily<std::optional<QDateTime>, ClashProvider> ruleProviderModifiedProvider{
    "ruleProviderModifiedProvider",
    [](cells::Ref &ref, const ClashProvider &provider) { return readModified(ref, provider); }};
