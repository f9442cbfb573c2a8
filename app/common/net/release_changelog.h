#pragma once

// The structured changelog of a release, carried in its notes as a comment
// block: "<!-- brannock:changelog:json" + a JSON document + "-->".

#include "app/models/changelog.h"

#include <optional>

// The first version of the block's changelog when its schema is version 2.
// Nothing without notes, without the marker or without the end of the block.
// A document that does not decode, or another schema version, is logged at
// warning and gives nothing.
[[nodiscard]] std::optional<ChangelogVersion> parseReleaseChangelog(const std::optional<QString> &notes);
