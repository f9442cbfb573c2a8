#pragma once

// Readable records in the failure messages of the probe tests.

#include "app/models/outbound_ip.h"

#include <ostream>

inline void PrintTo(const IpQuality &quality, std::ostream *out)
{
    *out << quality.toString().toStdString();
}

inline void PrintTo(const IpInfo &info, std::ostream *out)
{
    *out << info.toString().toStdString();
}
