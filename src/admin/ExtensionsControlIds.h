#pragma once

// The control ids of the configuration page's tab for protocol extensions,
// IPv6 and TLS. The tab has no counterpart among the classic dialogs, so
// its numbers come from a range that no other window of the program uses
// (1401 to 1419); tests and the screenshot program find the controls by
// them.
namespace ExtensionsControl {
inline constexpr int EnableExtensions = 1401;
inline constexpr int ListenIPv6 = 1402;
inline constexpr int CertificateFile = 1403;
inline constexpr int BrowseCertificate = 1404;
inline constexpr int KeyFile = 1405;
inline constexpr int BrowseKey = 1406;
inline constexpr int Require = 1407;
inline constexpr int ImplicitPort = 1408;
inline constexpr int RequireSessionReuse = 1409;
inline constexpr int KernelOffload = 1410;
} // namespace ExtensionsControl
