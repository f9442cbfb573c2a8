#pragma once

// Database files of older schema versions, as those versions left them, for
// the upgrade tests. Each version is the SQL that makes its tables (empty)
// and sets its user_version; a test adds its rows after it. A table that
// only gained columns over time is made in its first form and then altered,
// so the new columns sit at its end as they do in real files.

#include <string>

namespace oldschema {

// Profiles before they had a type; "overwrite_type" was later renamed.
inline const std::string profilesV1 = R"(
CREATE TABLE "profiles" ("id" INTEGER NOT NULL, "label" TEXT NOT NULL, "current_group_name" TEXT NULL,
  "url" TEXT NOT NULL, "last_update_date" INTEGER NULL, "overwrite_type" TEXT NOT NULL, "script_id" INTEGER NULL,
  "auto_update_duration_millis" INTEGER NOT NULL, "subscription_info" TEXT NULL,
  "auto_update" INTEGER NOT NULL CHECK ("auto_update" IN (0, 1)), "selected_map" TEXT NOT NULL,
  "unfold_set" TEXT NOT NULL, "order" INTEGER NULL, PRIMARY KEY ("id"));
)";
inline const std::string profilesMatchTarget = R"(ALTER TABLE "profiles" ADD COLUMN "match_target" TEXT NULL;)";

inline const std::string scriptsV1 = R"(
CREATE TABLE "scripts" ("id" INTEGER NOT NULL, "label" TEXT NOT NULL, "last_update_time" INTEGER NOT NULL,
  PRIMARY KEY ("id"));
)";
inline const std::string scriptsUrlAndOrder = R"(
ALTER TABLE "scripts" ADD COLUMN "url" TEXT NULL;
ALTER TABLE "scripts" ADD COLUMN "order" INTEGER NULL;
)";

// One rule line per row.
inline const std::string rulesV1 = R"(CREATE TABLE "rules" ("id" INTEGER NOT NULL, "value" TEXT NULL, PRIMARY KEY ("id"));)";

// Which profile adds or disables which rule; a row with neither profile nor
// scene makes the rule global. The integer orders of version 1 became text
// keys in the same column with version 2.
inline const std::string profileRuleMapping = R"(
CREATE TABLE "profile_rule_mapping" ("id" INTEGER NOT NULL, "profile_id" INTEGER NULL, "rule_id" INTEGER NULL,
  "scene" TEXT NULL, "order" INTEGER NULL, PRIMARY KEY ("id"));
)";

// Rules split into their parts, still without owner and order.
inline const std::string rulesParsed = R"(
CREATE TABLE "rules" ("id" INTEGER NOT NULL, "rule_action" TEXT NOT NULL, "content" TEXT NULL,
  "rule_target" TEXT NULL, "rule_provider" TEXT NULL, "sub_rule" TEXT NULL,
  "no_resolve" INTEGER NOT NULL DEFAULT 0 CHECK ("no_resolve" IN (0, 1)),
  "src" INTEGER NOT NULL DEFAULT 0 CHECK ("src" IN (0, 1)), PRIMARY KEY ("id"));
CREATE INDEX idx_rule_target ON rules (rule_target);
)";

inline const std::string iconRecords = R"(
CREATE TABLE "icon_records" ("url" TEXT NOT NULL, "last_accessed" INTEGER NOT NULL, PRIMARY KEY ("url"));
CREATE INDEX last_accessed_url ON icon_records (last_accessed, url);
)";

// A looser label and a file path that later went away.
inline const std::string clashProvidersV6 = R"(
CREATE TABLE "clash_providers" ("id" INTEGER NOT NULL, "label" TEXT NULL, "kind" TEXT NOT NULL, "url" TEXT NOT NULL,
  "path" TEXT NULL, "behavior" TEXT NULL, "format" TEXT NULL, "order" INTEGER NULL, PRIMARY KEY ("id"));
)";
inline const std::string clashProvidersV8 = R"(
CREATE TABLE "clash_providers" ("id" INTEGER NOT NULL, "kind" TEXT NOT NULL, "label" TEXT NOT NULL,
  "url" TEXT NOT NULL, "behavior" TEXT NULL, "format" TEXT NULL, "order" INTEGER NULL, PRIMARY KEY ("id"));
)";

// Custom proxies could belong to one profile.
inline const std::string customProxiesV10 = R"(
CREATE TABLE "custom_proxies" ("id" INTEGER NOT NULL, "profile_id" INTEGER NULL, "definition" TEXT NOT NULL,
  "order" TEXT NULL, PRIMARY KEY ("id"));
CREATE INDEX idx_custom_proxies_profile_order ON custom_proxies (profile_id, "order");
)";
inline const std::string customProxiesV17 = R"(
CREATE TABLE "custom_proxies" ("id" INTEGER NOT NULL, "definition" TEXT NOT NULL, "order" TEXT NULL,
  PRIMARY KEY ("id"));
)";
inline const std::string customProxiesEmptyOptions = R"(ALTER TABLE "custom_proxies" ADD COLUMN "empty_options" TEXT NULL;)";

inline const std::string proxyGroupsV16 = R"(
CREATE TABLE "proxy_groups" ("id" INTEGER NOT NULL, "profile_id" INTEGER NOT NULL, "name" TEXT NOT NULL,
  "type" TEXT NOT NULL, "proxies" TEXT NULL, "url" TEXT NULL, "interval" INTEGER NULL, "order" TEXT NULL,
  PRIMARY KEY ("id"));
)";
inline const std::string proxyDialersV16 = R"(
CREATE TABLE "proxy_dialers" ("profile_id" INTEGER NOT NULL, "proxy_id" INTEGER NOT NULL, "target" TEXT NOT NULL,
  PRIMARY KEY ("profile_id", "proxy_id"));
)";

inline const std::string profilesV17 = R"(
CREATE TABLE "profiles" ("id" INTEGER NOT NULL, "type" TEXT NOT NULL, "label" TEXT NOT NULL,
  "current_group_name" TEXT NULL, "url" TEXT NOT NULL, "last_update_date" INTEGER NULL, "extend_type" TEXT NOT NULL,
  "script_id" INTEGER NULL, "match_target" TEXT NULL, "auto_update_duration_millis" INTEGER NOT NULL,
  "subscription_info" TEXT NULL, "auto_update" INTEGER NOT NULL CHECK ("auto_update" IN (0, 1)),
  "selected_map" TEXT NOT NULL, "unfold_set" TEXT NOT NULL, "order" INTEGER NULL, "overrides" TEXT NULL,
  PRIMARY KEY ("id"));
)";
inline const std::string profilesAgeSecretKey = R"(ALTER TABLE "profiles" ADD COLUMN "age_secret_key" TEXT NULL;)";

inline const std::string ownedRules = R"(
CREATE TABLE "rules" ("id" INTEGER NOT NULL,
  "profile_id" INTEGER NULL REFERENCES profiles (id) ON DELETE CASCADE, "rule_action" TEXT NOT NULL,
  "content" TEXT NULL, "rule_target" TEXT NULL, "rule_provider" TEXT NULL, "sub_rule" TEXT NULL,
  "no_resolve" INTEGER NOT NULL DEFAULT 0 CHECK ("no_resolve" IN (0, 1)),
  "src" INTEGER NOT NULL DEFAULT 0 CHECK ("src" IN (0, 1)), "order" TEXT NULL, PRIMARY KEY ("id"));
CREATE TABLE "disabled_rules" ("profile_id" INTEGER NOT NULL REFERENCES profiles (id) ON DELETE CASCADE,
  "rule_id" INTEGER NOT NULL REFERENCES rules (id) ON DELETE CASCADE, PRIMARY KEY ("profile_id", "rule_id"));
CREATE INDEX idx_rule_target ON rules (rule_target);
CREATE INDEX idx_rules_profile_order ON rules (profile_id, "order");
)";

// The group options in columns of their own. Their order here is not the
// order of the keys they later became.
inline const std::string proxyGroupsV17 = R"(
CREATE TABLE "proxy_groups" ("id" INTEGER NOT NULL,
  "profile_id" INTEGER NOT NULL REFERENCES profiles (id) ON DELETE CASCADE, "name" TEXT NOT NULL,
  "type" TEXT NOT NULL, "proxies" TEXT NULL, "use" TEXT NULL, "lazy" INTEGER NULL, "url" TEXT NULL,
  "interval" INTEGER NULL, "timeout" INTEGER NULL, "filter" TEXT NULL, "exclude_filter" TEXT NULL,
  "exclude_type" TEXT NULL, "expected_status" TEXT NULL, "tolerance" INTEGER NULL, "strategy" TEXT NULL,
  "hash_key" TEXT NULL, "default_selected" TEXT NULL, "empty_fallback" TEXT NULL, "icon" TEXT NULL,
  "max_failed_times" INTEGER NULL, "disable_u_d_p" INTEGER NULL, "include_all" INTEGER NULL,
  "include_all_proxies" INTEGER NULL, "include_all_providers" INTEGER NULL, "hidden" INTEGER NULL,
  "order" TEXT NULL, PRIMARY KEY ("id"));
CREATE INDEX idx_proxy_groups_profile_order ON proxy_groups (profile_id, "order");
)";
inline const std::string proxyGroupsV18 = R"(
CREATE TABLE "proxy_groups" ("id" INTEGER NOT NULL,
  "profile_id" INTEGER NOT NULL REFERENCES profiles (id) ON DELETE CASCADE, "name" TEXT NOT NULL,
  "type" TEXT NOT NULL, "proxies" TEXT NULL, "use" TEXT NULL, "definition" TEXT NOT NULL DEFAULT '{}',
  "order" TEXT NULL, PRIMARY KEY ("id"));
CREATE INDEX idx_proxy_groups_profile_order ON proxy_groups (profile_id, "order");
)";

inline const std::string proxyDialersV17 = R"(
CREATE TABLE "proxy_dialers" ("profile_id" INTEGER NOT NULL REFERENCES profiles (id) ON DELETE CASCADE,
  "proxy_id" INTEGER NOT NULL REFERENCES custom_proxies (id) ON DELETE CASCADE, "target" TEXT NOT NULL,
  PRIMARY KEY ("profile_id", "proxy_id"));
)";

inline const std::string iconSetsV17 = R"(
CREATE TABLE "icon_sets" ("id" INTEGER NOT NULL, "name" TEXT NOT NULL, "url" TEXT NOT NULL, "icons" TEXT NOT NULL,
  "last_update_time" INTEGER NULL, "order" INTEGER NULL, PRIMARY KEY ("id"));
)";

inline std::string userVersion(int version)
{
    return "PRAGMA user_version = " + std::to_string(version) + ";";
}

inline std::string version1()
{
    return profilesV1 + scriptsV1 + rulesV1 + profileRuleMapping + userVersion(1);
}

inline std::string version7()
{
    return profilesV1 + profilesMatchTarget + scriptsV1 + scriptsUrlAndOrder + rulesParsed + profileRuleMapping
        + iconRecords + clashProvidersV6 + userVersion(7);
}

inline std::string version16()
{
    return profilesV1 + profilesMatchTarget + scriptsV1 + scriptsUrlAndOrder + rulesParsed + profileRuleMapping
        + iconRecords + clashProvidersV8 + customProxiesV10 + proxyGroupsV16 + proxyDialersV16 + userVersion(16);
}

// A version-16 file whose rules, marks, groups and dialer links already have
// their later tables and which has no mapping table.
inline std::string version16WithoutMappings()
{
    return profilesV1 + profilesMatchTarget + scriptsV1 + scriptsUrlAndOrder + ownedRules + proxyGroupsV18
        + iconRecords + clashProvidersV8 + customProxiesV10 + proxyDialersV17 + userVersion(16);
}

inline std::string version17()
{
    return profilesV17 + scriptsV1 + scriptsUrlAndOrder + ownedRules + proxyGroupsV17 + iconRecords + iconSetsV17
        + clashProvidersV8 + customProxiesV17 + proxyDialersV17 + userVersion(17);
}

inline std::string version18()
{
    return profilesV17 + scriptsV1 + scriptsUrlAndOrder + ownedRules + proxyGroupsV18 + iconRecords + iconSetsV17
        + clashProvidersV8 + customProxiesV17 + proxyDialersV17 + userVersion(18);
}

inline std::string version19()
{
    return profilesV17 + profilesAgeSecretKey + scriptsV1 + scriptsUrlAndOrder + ownedRules + proxyGroupsV18
        + iconRecords + iconSetsV17 + clashProvidersV8 + customProxiesV17 + proxyDialersV17 + userVersion(19);
}

// A version-1 file that already has most of what later versions add: match
// targets, overrides and secret keys on its profiles, complete scripts, the
// providers, custom proxies and icon sets tables (those still without their
// last update time).
inline std::string version1WithLaterChanges()
{
    return profilesV1 + profilesMatchTarget + R"(
ALTER TABLE "profiles" ADD COLUMN "overrides" TEXT NULL;
ALTER TABLE "profiles" ADD COLUMN "age_secret_key" TEXT NULL;
CREATE TABLE "icon_sets" ("id" INTEGER NOT NULL, "name" TEXT NOT NULL, "url" TEXT NOT NULL, "icons" TEXT NOT NULL,
  "order" INTEGER NULL, PRIMARY KEY ("id"));
)" + scriptsV1 + scriptsUrlAndOrder + rulesV1 + profileRuleMapping + clashProvidersV8 + customProxiesV17
        + customProxiesEmptyOptions + userVersion(1);
}

} // namespace oldschema
