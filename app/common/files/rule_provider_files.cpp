/*
 * Derives a rule provider's paths from its file name in the provider cache, and reads the text or
 * file details found there. The other functions build on the source path.
 */
#include "app/common/files/rule_provider_files.h"

#include "app/common/files/app_path.h"
#include "app/common/files/file_reading.h"

QCoro::Task<QString> ClashProviderExt::path(ClashProvider provider)
{
    co_return co_await appPath().getProviderCachePath(provider.fileName());
}

QCoro::Task<QString> ClashProviderExt::compiledPath(ClashProvider provider)
{
    co_return co_await path(std::move(provider)) + QStringLiteral(".mrs");
}

QCoro::Task<QString> ClashProviderExt::corePath(ClashProvider provider)
{
    if (provider.isCompiled())
        co_return co_await compiledPath(std::move(provider));
    co_return co_await path(std::move(provider));
}

QCoro::Task<std::optional<QString>> ClashProviderExt::content(ClashProvider provider)
{
    co_return co_await readTextFileTask(co_await path(std::move(provider)));
}

// Describes the source file even for a compiled provider, whose core reads the ".mrs" file
// instead.
QCoro::Task<std::optional<FileInfo>> ClashProviderExt::fileInfo(ClashProvider provider)
{
    co_return getFileInfo(co_await path(std::move(provider)));
}
