#pragma once

// Installs the dashboard's setup cards (outbound mode, proxy groups,
// profiles, memory) into the card registry; until then those kinds show
// their plain titled cards.

void installSetupCards();
