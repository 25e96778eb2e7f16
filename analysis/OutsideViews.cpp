#include "analysis/OutsideViews.h"

#include "analysis/MeterDetails.h"
#include "core/Browser.h"
#include "framework/KorvelMessages.h"

namespace {
std::function<void()>& solarExposureOpener() {
    static std::function<void()> opener;
    return opener;
}
} // namespace

void OpenWeatherPage() {
    OpenInBrowser(kWeatherPage);
}

void OpenMeterMap(const QString& address) {
    OpenInBrowser(MeterDetails::MapSearchUrl(address));
}

void SetSolarExposureOpener(std::function<void()> opener) {
    solarExposureOpener() = std::move(opener);
}

void OpenSolarExposure() {
    if (solarExposureOpener()) {
        solarExposureOpener()();
        return;
    }
    ShowResult(TResult::Refused(
        QStringLiteral("The Solar Exposure window is not available in this version of Ohmix."),
        QStringLiteral("Solar Exposure")));
}
