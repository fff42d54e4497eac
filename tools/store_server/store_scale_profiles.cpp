/*
 * Validates and stores the scale barcode profiles that the back office edits, working on the
 * shared store's profile list and its id counter. Create and update first read the whole body
 * through readProfileBody, which refuses with 400 on a blank name or any value out of range. They
 * then check the name against the other profiles, ignoring case, before anything is written. An
 * update keeps the stored id and template flag, and a template keeps its name. A delete refuses
 * templates and any profile that a product or a recorded sale line still refers to.
 */
#include <algorithm>

#include "store_scale_profiles.h"
#include "wire.h"

// Creating, changing and deleting scale barcode profiles, as the back office does. Built-in
// templates keep their name and cannot be deleted; a profile a product uses cannot be deleted.
namespace store_server {

namespace {

// Shared refusal for every range failure in readProfileBody; being noreturn, callers need no
// return or else branch after it.
[[noreturn]] void invalidProfile() {
    refuse(400, "invalid_scale_profile",
           QStringLiteral("تحقق من طول الباركود والبادئة ومواضع PLU والقيمة ورقم الفحص."));
}

// A prefix is 1 to 20 characters, each a digit or '?'. For example "2?" and "27" pass, while ""
// and "2A" fail.
bool prefixIsValid(const QString& prefix) {
    return !prefix.isEmpty() && prefix.size() <= 20 &&
           std::all_of(prefix.begin(), prefix.end(),
                       [](QChar c) { return c == u'?' || (c >= u'0' && c <= u'9'); });
}

// A part of the code, counted from 1, that lies inside the code.
bool partFits(qint64 start, qint64 length, qint64 total) {
    // Positions are counted from 1, so the last position covered is start + length - 1. For
    // example, start 3 and length 5 end at 7, which fits a 13-long code but not a 6-long one.
    return start >= 1 && length >= 1 && start + length - 1 <= total;
}

}  // namespace

// All fields are read through the require helpers before any check runs, so the name and range
// checks below always see a fully read body.
DemoScaleProfile ScaleProfileRoutes::readProfileBody(const HttpRequest& request) const {
    const Json body = bodyObject(request);
    DemoScaleProfile p;
    p.name = trimmed(requireString(body, "name"));
    p.symbology = static_cast<int>(requireInteger(body, "symbology"));
    p.prefixPattern = trimmed(requireString(body, "prefixPattern"));
    p.totalLength = static_cast<int>(requireInteger(body, "totalLength"));
    p.pluStartPosition = static_cast<int>(requireInteger(body, "pluStartPosition"));
    p.pluLength = static_cast<int>(requireInteger(body, "pluLength"));
    p.valueKind = static_cast<int>(requireInteger(body, "valueKind"));
    p.valueStartPosition = static_cast<int>(requireInteger(body, "valueStartPosition"));
    p.valueLength = static_cast<int>(requireInteger(body, "valueLength"));
    p.valueDecimalPlaces = static_cast<int>(requireInteger(body, "valueDecimalPlaces"));
    p.checksumMode = static_cast<int>(requireInteger(body, "checksumMode"));
    p.priceRoundingTolerance = requireNumber(body, "priceRoundingTolerance");
    p.priority = static_cast<int>(requireInteger(body, "priority"));
    p.isActive = requireBoolean(body, "isActive");
    // The name was trimmed when read, so a name made only of spaces is refused here as empty.
    if (p.name.isEmpty()) {
        refuse(400, "validation_failed", QStringLiteral("اسم الملف مطلوب."));
    }
    // Every rule must hold: symbology 1 to 4, value kind 1 to 3, checksum mode 0 to 2, and a total
    // length from the prefix's length up to 64. The PLU and value parts must lie inside the code,
    // decimals may not exceed the value digits, and tolerance and priority are not negative. For
    // example, prefix "2?" with total 13, PLU at 3 length 5, and value at 8 length 5 with 3
    // decimals passes.
    const bool fits = p.symbology >= 1 && p.symbology <= 4 && prefixIsValid(p.prefixPattern) &&
                      p.totalLength >= p.prefixPattern.size() && p.totalLength <= 64 &&
                      partFits(p.pluStartPosition, p.pluLength, p.totalLength) &&
                      partFits(p.valueStartPosition, p.valueLength, p.totalLength) &&
                      p.valueKind >= 1 && p.valueKind <= 3 && p.valueDecimalPlaces >= 0 &&
                      p.valueDecimalPlaces <= p.valueLength && p.checksumMode >= 0 &&
                      p.checksumMode <= 2 && p.priceRoundingTolerance >= 0 && p.priority >= 0;
    if (!fits) {
        invalidProfile();
    }
    return p;
}

// Names clash regardless of letter case. The profile whose id equals exceptId is skipped so that
// an update may keep its own name; create passes 0.
void ScaleProfileRoutes::requireUniqueProfileName(const QString& name, qint64 exceptId) const {
    for (const DemoScaleProfile& other : store_.data_.scaleProfiles) {
        if (other.id != exceptId && other.name.compare(name, Qt::CaseInsensitive) == 0) {
            refuse(409, "duplicate_scale_profile",
                   QStringLiteral("اسم ملف باركود الميزان مستعمل سابقًا."));
        }
    }
}

// Validation and the name check both run before the id counter advances, so a refused body uses up
// no id.
HttpResponse ScaleProfileRoutes::createScaleProfile(const HttpRequest& request) {
    DemoScaleProfile profile = readProfileBody(request);
    requireUniqueProfileName(profile.name, 0);
    profile.id = store_.nextIds_.scaleProfile++;
    // A profile created through this route is always an ordinary one, whatever the body holds.
    profile.isSystemTemplate = false;
    store_.data_.scaleProfiles.append(profile);
    return HttpResponse::json(201, profileJson(profile));
}

HttpResponse ScaleProfileRoutes::updateScaleProfile(qint64 id, const HttpRequest& request) {
    // The pointer into the profile list stays usable until the write, because reading the body and
    // checking names never change that list.
    DemoScaleProfile* stored = store_.findProfile(id);
    if (!stored) {
        refuse(404, "scale_profile_not_found", QStringLiteral("ملف باركود الميزان غير موجود."));
    }
    DemoScaleProfile changed = readProfileBody(request);
    if (stored->isSystemTemplate) {
        // A built-in template's name is fixed; everything else may change.
        changed.name = stored->name;
    }
    // The name check uses the final name, after a template's name is restored, and skips this
    // profile's own id.
    requireUniqueProfileName(changed.name, id);
    changed.id = id;
    changed.isSystemTemplate = stored->isSystemTemplate;
    *stored = changed;
    return HttpResponse::json(200, profileJson(changed));
}

HttpResponse ScaleProfileRoutes::deleteScaleProfile(qint64 id) {
    const DemoScaleProfile* stored = store_.findProfile(id);
    if (!stored) {
        refuse(404, "scale_profile_not_found", QStringLiteral("ملف باركود الميزان غير موجود."));
    }
    // Templates can only be edited or deactivated; the refusal comes before the usage scans.
    if (stored->isSystemTemplate) {
        refuse(409, "system_scale_profile_cannot_be_deleted",
               QStringLiteral("يمكن تعديل القالب المدمج أو تعطيله، ولا يمكن حذفه."));
    }
    // A profile counts as in use when any product, or any line of any recorded sale, carries its
    // id. Either case refuses with 409 and removes nothing.
    for (const DemoProduct& p : store_.data_.products) {
        if (p.scaleBarcodeProfileId == id) {
            refuse(409, "scale_profile_in_use",
                   QStringLiteral("ملف الميزان مرتبط ببيانات تشغيلية؛ عطّله بدل حذفه."));
        }
    }
    for (const auto& [saleId, sale] : store_.sales_) {
        for (const Line& line : sale.lines) {
            if (line.scaleBarcodeProfileId == id) {
                refuse(409, "scale_profile_in_use",
                       QStringLiteral("ملف الميزان مرتبط ببيانات تشغيلية؛ عطّله بدل حذفه."));
            }
        }
    }
    // Ids come from the counter, so this removes the one profile found above.
    store_.data_.scaleProfiles.removeIf([id](const DemoScaleProfile& p) { return p.id == id; });
    return HttpResponse::noContent();
}

}  // namespace store_server
