#pragma once

// The metrics of the pictures: source icons and target icons.

#include <chrono>

struct SourceIconStyle
{
    int side = 0;
    double radius = 0;
    std::chrono::milliseconds usageDuration{0};
};

inline constexpr SourceIconStyle defaultSourceIcon{
    .side = 40,
    .radius = 12,
    .usageDuration = std::chrono::milliseconds(300)};

struct TargetIconStyle
{
    int defaultSide = 0;
};

inline constexpr TargetIconStyle defaultTargetIcon{
    .defaultSide = 24};
