// SIGKILL while a start copies the bundled geodata files into a data folder
// that lacks them, at each fsync or rename of the start up to the copy's
// end (just before the call, and right after it): every geodata file is then
// missing or whole, never cut short under its own name, and a later start
// copies the missing ones and runs.

#include "tests/faults/fault_support.h"

#include <map>

namespace {

using namespace faults;

const QStringList geodataNames{QStringLiteral("GEOIP.metadb"), QStringLiteral("GEOIP.dat"),
                               QStringLiteral("GEOSITE.dat"), QStringLiteral("ASN.mmdb")};

// The geodata files present in `home`, by name.
std::map<QString, QByteArray> geodataOf(const FaultHome &home)
{
    std::map<QString, QByteArray> files;
    for (const QString &name : geodataNames) {
        QFile file(home.dataDir() + u'/' + name);
        if (file.open(QIODevice::ReadOnly))
            files.emplace(name, file.readAll());
    }
    return files;
}

bool hasAllGeodata(const FaultHome &home)
{
    return geodataOf(home).size() == std::size_t(geodataNames.size());
}

void removeGeodata(const FaultHome &home)
{
    for (const QString &name : geodataNames)
        QFile::remove(home.dataDir() + u'/' + name);
}

TEST(KillDuringGeodataCopy, EveryFileIsMissingOrWhole)
{
    Origin &origin = Origin::get();
    ASSERT_TRUE(origin.started());

    // The files as a start left to finish copies them.
    std::map<QString, QByteArray> bundled;
    {
        FaultHome fresh(origin.root());
        ASSERT_TRUE(fresh.ready());
        e2e::ControlledProgram app(program(), fresh.environment());
        ASSERT_TRUE(attached(app)) << app.output().right(4000).constData();
        ASSERT_TRUE(app.waitFor([&] { return hasAllGeodata(fresh); })) << app.output().right(4000).constData();
        bundled = geodataOf(fresh);
        killNow(app);
    }

    FaultHome home(origin.root());
    ASSERT_TRUE(home.ready());
    bool last = false;
    for (int k = 0; !last; ++k) {
        const std::string where = "geodata copy, start " + std::to_string(k);
        removeGeodata(home);
        home.arm(true);
        e2e::ControlledProgram app(program(), home.killingAt(k / 2 + 1, k % 2 == 1));
        // Killed, or the copy done with no kill: the last of the series.
        const bool ended = e2e::waitUntil([&] { return !app.running() || hasAllGeodata(home); }, 20000);
        // A kill right after the last rename may still be on its way.
        last = ended && !e2e::waitUntil([&] { return !app.running(); }, 300);
        home.arm(false);
        ASSERT_TRUE(ended) << where << ": neither killed nor copied\n" << app.output().right(4000).constData();
        killNow(app);
        if (!last)
            ++totalKills;
        ++totalStates;
        for (const auto &[name, content] : geodataOf(home)) {
            const bool whole = content == bundled.at(name);
            EXPECT_TRUE(whole) << where << ": " << name.toStdString() << " is cut short (" << content.size()
                               << " bytes)";
            if (!whole)
                ++totalLost;
        }
    }

    // A start after a kill copies what is missing and runs.
    QFile::remove(home.dataDir() + u'/' + geodataNames.first());
    e2e::ControlledProgram app(program(), home.environment());
    ASSERT_TRUE(attached(app)) << app.output().right(4000).constData();
    ASSERT_TRUE(app.waitFor([&] { return hasAllGeodata(home); }));
    EXPECT_EQ(geodataOf(home), bundled);
}

} // namespace
