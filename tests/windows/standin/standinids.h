#pragma once

// What the print test and the stand-in office application agree on: the stand-in's
// class identifiers, its executable and the registry key it takes its orders from.
// clang-format off
#include <windows.h>
// clang-format on

namespace standin {

// {6B1F3A52-8E0C-4C1D-9A57-3F0E2D7C1A01}, {...1A02}: ours, registered for the test only.
inline constexpr CLSID wordClsid = {
    0x6b1f3a52, 0x8e0c, 0x4c1d, {0x9a, 0x57, 0x3f, 0x0e, 0x2d, 0x7c, 0x1a, 0x01}};
inline constexpr CLSID excelClsid = {
    0x6b1f3a52, 0x8e0c, 0x4c1d, {0x9a, 0x57, 0x3f, 0x0e, 0x2d, 0x7c, 0x1a, 0x02}};
inline constexpr const wchar_t* wordClsidText = L"{6B1F3A52-8E0C-4C1D-9A57-3F0E2D7C1A01}";
inline constexpr const wchar_t* excelClsidText = L"{6B1F3A52-8E0C-4C1D-9A57-3F0E2D7C1A02}";

inline constexpr const wchar_t* executable = L"kvitor_office_standin.exe";
inline constexpr const wchar_t* settingsKey = L"Software\\Kvitor\\OfficeStandIn";
inline constexpr const wchar_t* windowClass = L"KvitorOfficeStandIn";

} // namespace standin
