#pragma once

// The pages of the account wizard, in order.
namespace AccountWizardPage {
inline constexpr int Name = 0;
inline constexpr int Password = 1;
inline constexpr int Home = 2;
inline constexpr int Rights = 3;
inline constexpr int Finish = 4;
} // namespace AccountWizardPage
