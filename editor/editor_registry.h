// Where the editor keeps window sizes and page layouts: one key of the current user.
#pragma once

inline constexpr char kEvaluatorsKeyPath[] = "HKEY_CURRENT_USER\\Software\\Quarvel\\Evaluators";
