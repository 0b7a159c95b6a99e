#pragma once
// Settings of the app that are not part of its play.

// The maker's privacy-policy page and the maker's page in the app store,
// opened from the title screen.
inline constexpr const char* kPrivacyPolicyUrl = "https://zestora.example.com/privacy-policy";
inline constexpr const char* kDeveloperPageUrl =
    "https://play.google.com/store/apps/developer?id=Zestora+Games";
// The picture saved for sharing and shown on the store's sale board.
inline constexpr const char* kSharePictureName = "Zestora.png";
