/*
 * Keeps the texts as pointers to UTF-16 literals, so including the header creates no QString;
 * text() builds one when a screen needs it. Some constants are fragments that carry their own
 * space or bracket and are meant to be joined to a value. The status labels lie outside the
 * namespace: lmStatusText() has its own literals and reads none of these constants.
 */
#pragma once

// The user texts of the account portal's screens. They are Chinese in every
// interface language and held here as named constants.

#include <QString>

namespace lmtext {

// Sign-in.
inline constexpr const char16_t *kAppName = u"Larkmoor";
inline constexpr const char16_t *kLoginTagline = u"登录账号后自动获取订阅，无需手动复制链接";
inline constexpr const char16_t *kEmailLabel = u"邮箱";
inline constexpr const char16_t *kPasswordLabel = u"密码";
inline constexpr const char16_t *kCodeLabel = u"两步验证码";
inline constexpr const char16_t *kEnterEmail = u"请输入邮箱";
inline constexpr const char16_t *kBadEmail = u"邮箱格式不正确";
inline constexpr const char16_t *kEnterPassword = u"请输入密码";
inline constexpr const char16_t *kEnterCode = u"请输入两步验证码";
inline constexpr const char16_t *kLogin = u"登录";
inline constexpr const char16_t *kRegister = u"注册账号";
inline constexpr const char16_t *kForgotPassword = u"忘记密码";
inline constexpr const char16_t *kSupport = u"遇到问题？联系客服";
// Names six digits outright, so a code of another length needs a new text here.
inline constexpr const char16_t *kTwoFactorPrompt = u"该账号开启了两步验证，请输入验证器中的 6 位数字";
inline constexpr const char16_t *kVerify = u"验证并登录";
inline constexpr const char16_t *kBackToLogin = u"返回重新登录";
inline constexpr const char16_t *kOperationFailed = u"操作失败，请稍后重试";

// The plan.
inline constexpr const char16_t *kMyPlan = u"我的套餐";
inline constexpr const char16_t *kMyAccount = u"我的账号";
inline constexpr const char16_t *kFetching = u"正在获取订阅…";
inline constexpr const char16_t *kNoPlan = u"账号下还没有可用套餐";
inline constexpr const char16_t *kNoPlanYet = u"暂无可用套餐";
inline constexpr const char16_t *kUnlimited = u"不限量";
// Ends in a space, as do kRemaining and kExpires, so the value is appended directly: with "12 GB"
// it reads "已用 12 GB".
inline constexpr const char16_t *kUsed = u"已用 ";
inline constexpr const char16_t *kRemaining = u"剩余 ";
inline constexpr const char16_t *kExpires = u"到期 ";
// Opens a bracket that kDaysLeftClose shuts, both with the space on the number's side: with 5
// between them the text reads "（剩 5 天）". Use them as a pair.
inline constexpr const char16_t *kDaysLeftOpen = u"（剩 ";
inline constexpr const char16_t *kDaysLeftClose = u" 天）";
inline constexpr const char16_t *kRefreshTip = u"刷新订阅";
inline constexpr const char16_t *kRefresh = u"刷新";
inline constexpr const char16_t *kBuyPlan = u"去购买套餐";
inline constexpr const char16_t *kRenew = u"续费 / 加流量";
inline constexpr const char16_t *kSwitchPlan = u"切换套餐";
inline constexpr const char16_t *kChoosePlan = u"选择套餐";

// The account row and the sign-out.
inline constexpr const char16_t *kAccountSection = u"账号";
inline constexpr const char16_t *kNotSetUp = u"账号服务未设置";
inline constexpr const char16_t *kSignOut = u"退出登录";
// Tells the user that signing out removes the local subscription and that the next sign-in fetches
// it again, so it must change together with that behaviour.
inline constexpr const char16_t *kSignOutText = u"退出后将移除本机的订阅配置，下次登录会自动重新获取。";
inline constexpr const char16_t *kCancel = u"取消";
inline constexpr const char16_t *kSignOutConfirm = u"退出";

// The simple mode and the simple home.
inline constexpr const char16_t *kSimpleMode = u"简洁模式";
inline constexpr const char16_t *kSimpleModeDesc = u"只保留首页和设置，一键连接";
inline constexpr const char16_t *kConnectionPaused = u"连接已暂停";
// The same words as lmStatusText() gives for "suspended", but a separate literal: changing one
// leaves the other.
inline constexpr const char16_t *kPaused = u"已暂停";
inline constexpr const char16_t *kConnected = u"已连接";
inline constexpr const char16_t *kNotConnected = u"未连接";
inline constexpr const char16_t *kTapToConnect = u"点击连接";
inline constexpr const char16_t *kConnectHint = u"一键连接，自动挑选最快的线路";
inline constexpr const char16_t *kNoSubscription = u"还没有可用的订阅，请先刷新或购买套餐";
inline constexpr const char16_t *kCurrentLine = u"当前线路";
inline constexpr const char16_t *kAutoChoice = u"自动选择";
inline constexpr const char16_t *kGoingThrough = u"正在走 ";
inline constexpr const char16_t *kChange = u"更换";
inline constexpr const char16_t *kChooseLine = u"选择线路";
inline constexpr const char16_t *kSpeedTest = u"测速";
inline constexpr const char16_t *kClose = u"关闭";
inline constexpr const char16_t *kTrafficLeft = u"可用流量";
inline constexpr const char16_t *kGuide = u"使用教程";
inline constexpr const char16_t *kContactSupport = u"联系客服";
inline constexpr const char16_t *kNoDelay = u"--";
// Starts with a space, so a bare number goes before it: 35 gives "35 ms".
inline constexpr const char16_t *kMs = u" ms";

// Reads up to the literal's closing zero, as no length is passed, and copies it into a new QString
// on each call.
[[nodiscard]] inline QString text(const char16_t *constant)
{
    return QString::fromUtf16(constant);
}

} // namespace lmtext

// The status of a plan as the user reads it: "active" "生效中", "expired"
// "已到期", "exhausted" "流量用尽", "suspended" "已暂停"; any other status
// as it is.
[[nodiscard]] QString lmStatusText(const QString &status);
