#include "KestioDomain/BrowserViewportSample.h"

namespace kestio {

Json toJson(const BrowserViewportSample &sample)
{
    Json json = Json::object();
    json["time"] = sample.time();
    if (sample.rect()) {
        json["rect"] = json::fromRect(*sample.rect());
    }
    Json chrome = Json::array();
    for (const Rect &rect : sample.chromeRects()) {
        chrome.push_back(json::fromRect(rect));
    }
    json["chromeRects"] = std::move(chrome);
    return json;
}

BrowserViewportSample browserViewportSampleFromJson(const Json &json)
{
    json::requireObject(json, "BrowserViewportSample");
    const double time = json::readDouble(json, "time");
    std::optional<Rect> rect;
    if (const Json *found = json::member(json, "rect")) {
        rect = json::toRect(*found, "rect");
    }
    std::vector<Rect> chromeRects;
    for (const Json &element :
         json::requireArray(json::requireMember(json, "chromeRects"), "chromeRects")) {
        chromeRects.push_back(json::toRect(element, "chromeRects"));
    }
    return BrowserViewportSample(time, rect, std::move(chromeRects));
}

} // namespace kestio
