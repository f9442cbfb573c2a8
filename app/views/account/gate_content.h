#pragma once

// What the sign-in gate shows, read from the portal's setting, the
// statement of terms and the sign-in stage.

namespace cells {
class Ref;
} // namespace cells

enum class GateShows {
    // The navigator with the home page and everything on it.
    program,
    // A blank page with a spinner while the stored account loads.
    loading,
    // The login page, for both the password and the two-step form.
    login,
};

struct GateContent
{
    GateShows shows = GateShows::program;

    friend bool operator==(const GateContent &, const GateContent &) = default;
};

// Without a portal the program shows at once. Before the statement of terms
// is agreed the program shows too, so that the consent page has a navigator
// to open on (and the outbound gate holds the portal's requests meanwhile).
[[nodiscard]] GateContent gateContent(cells::Ref &ref);
