#pragma once

#include <QString>

#include <functional>

class QWidget;

// The pages and windows the bill analysis window's last tool buttons open.

// The weather bureau's climate data page.
inline const QString kWeatherPage = QStringLiteral("http://www.bom.gov.au/climate/data");

// "Weather": the bureau's climate data page in the browser.
void OpenWeatherPage();
// "Google": the map search for the meter's address (every character that would cut the search
// short percent-encoded).
void OpenMeterMap(const QString& address);

// "Solar Exposure": runs the opener set for the solar exposure window; until one is set it says
// the window is not available.
void SetSolarExposureOpener(std::function<void()> opener);
void OpenSolarExposure();
