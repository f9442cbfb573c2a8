// An accessor of AppLocalizations against a plain QHash<QString, QString>
// lookup of the same key in a table of every fixed text: a fixed text, and a
// message that inserts an argument.
#include "app/l10n/l10n.h"

#include <QHash>

#include <benchmark/benchmark.h>

namespace {

QHash<QString, QString> fixedTexts()
{
    QHash<QString, QString> texts;
    for (int i = 0; i < messageKeyCount; ++i) {
        const QString key = QLatin1String(messageKeyNames[i]);
        const QString text = AppLocalizations::lookup(static_cast<MessageKey>(i));
        if (text != key)
            texts.insert(key, text);
    }
    return texts;
}

void BM_AccessorFixedText(benchmark::State &state)
{
    const AppLocalizations l10n = AppLocalizations::load(Locale(QStringLiteral("ja"), QStringLiteral("JP")));
    for (auto _ : state)
        benchmark::DoNotOptimize(l10n.proxyGroup());
}
BENCHMARK(BM_AccessorFixedText);

void BM_HashLookupFixedText(benchmark::State &state)
{
    AppLocalizations::load(Locale(QStringLiteral("ja"), QStringLiteral("JP")));
    const QHash<QString, QString> texts = fixedTexts();
    const QString key = QStringLiteral("proxyGroup");
    for (auto _ : state)
        benchmark::DoNotOptimize(texts.value(key));
}
BENCHMARK(BM_HashLookupFixedText);

void BM_AccessorWithArgument(benchmark::State &state)
{
    const AppLocalizations l10n = AppLocalizations::load(Locale(QStringLiteral("ja"), QStringLiteral("JP")));
    const QString label = QStringLiteral("Mixed port");
    for (auto _ : state)
        benchmark::DoNotOptimize(l10n.portTip(label));
}
BENCHMARK(BM_AccessorWithArgument);

} // namespace
