#pragma once

// yaml-cpp's bare event parse of a text: every event taken, nothing kept.
// The baseline the benchmarks hold the app's YAML work against.

#include <QByteArray>

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/parser.h>

#include <cstddef>
#include <istream>
#include <streambuf>
#include <string>

namespace yamlcppevents {

// Reads the bytes in place, without a copy into a string stream.
class BytesBuffer : public std::streambuf
{
public:
    explicit BytesBuffer(const QByteArray &bytes)
    {
        char *begin = const_cast<char *>(bytes.constData());
        setg(begin, begin, begin + bytes.size());
    }
};

class Discard : public YAML::EventHandler
{
public:
    std::size_t events = 0;

    void OnDocumentStart(const YAML::Mark &) override {}
    void OnDocumentEnd() override {}
    void OnNull(const YAML::Mark &, YAML::anchor_t) override { ++events; }
    void OnAlias(const YAML::Mark &, YAML::anchor_t) override { ++events; }
    void OnScalar(const YAML::Mark &, const std::string &, YAML::anchor_t, const std::string &) override { ++events; }
    void OnSequenceStart(const YAML::Mark &, const std::string &, YAML::anchor_t, YAML::EmitterStyle::value) override
    {
        ++events;
    }
    void OnSequenceEnd() override {}
    void OnMapStart(const YAML::Mark &, const std::string &, YAML::anchor_t, YAML::EmitterStyle::value) override
    {
        ++events;
    }
    void OnMapEnd() override {}
};

// The number of events in the first document of `text`.
inline std::size_t count(const QByteArray &text)
{
    BytesBuffer buffer(text);
    std::istream input(&buffer);
    YAML::Parser parser(input);
    Discard discard;
    parser.HandleNextDocument(discard);
    return discard.events;
}

} // namespace yamlcppevents
