// The string table of the resource library (English). The paper-source group names must equal
// the option-unit names of the printer descriptions that list those groups.
#include "plat/resource.h"

namespace {

// Supplies the library's English texts as rows of a numeric id and a UTF-16 string, which the
// macro at the end passes on as one table. Ids rise from row to row and none occurs twice, but
// texts do repeat: PF-500 stands under 10068, 10256 and 10314, and PF-510 under 10257 and 10315,
// so a renamed unit must be changed in each such row. A message with %s takes one string, the
// overlay or file name, and must keep that single placeholder. The questions at 10721, 10722 and
// 10731 are worded so that agreeing cancels the job; turning one round would reverse the answer's
// meaning.
const XlStringResource kStrings[] = {
    // Overlay files.
    {8019, u"The overlay file %s cannot be used with this job."},
    // Watermark defaults and the text font of the page layout.
    {8710, u"Arial"},
    {8776, u"Confidential"},
    {8777, u"CONFIDENTIAL"},
    {8779, u"Arial"},
    // Paper-source groups.
    {10066, u"Bulk feeder BF-730"},
    {10068, u"Paper feeder PF-500"},
    {10070, u"Envelope feeder EF-100"},
    {10075, u"Large capacity feeder PF-700"},
    {10090, u"Side feeder PF-800"},
    {10093, u"Paper feeder PF-60"},
    {10094, u"Paper feeder PF-70"},
    {10140, u"Paper feeder PF-1"},
    {10141, u"Paper feeder PF-2"},
    {10142, u"Paper feeder PF-17"},
    {10143, u"Paper feeder PF-26"},
    {10144, u"Paper feeder PF-7"},
    {10145, u"Paper feeder PF-8"},
    {10146, u"Paper feeder PF-410"},
    {10147, u"Paper feeder PF-420"},
    {10148, u"Paper feeder PF-430"},
    {10149, u"Paper feeder PF-440"},
    {10150, u"Paper feeder PF-450"},
    {10151, u"Paper feeder PF-460"},
    {10252, u"Paper feeder PF-320"},
    {10253, u"Paper feeder PF-310"},
    {10256, u"Paper feeder PF-500"},
    {10257, u"Paper feeder PF-510"},
    {10263, u"Paper feeder PF-810"},
    {10264, u"Paper feeder PF-820"},
    {10265, u"Paper feeder PF-830"},
    {10304, u"Paper feeder PF-600"},
    {10305, u"Paper feeder PF-610"},
    {10314, u"Paper feeder PF-500"},
    {10315, u"Paper feeder PF-510"},
    {10327, u"Paper feeder PF-640"},
    {10328, u"Paper feeder PF-650"},
    {10329, u"Paper feeder PF-660"},
    // Overlays and job files.
    {10713, u"The overlay file %s was made for another printer model."},
    {10714, u"The overlay file %s cannot be opened."},
    {10715, u"The file %s is not an overlay file."},
    {10716, u"The overlay file %s cannot be created: the name or its folder cannot be used."},
    {10717, u"The overlay file %s could not be completed and has been removed."},
    {10718, u"The overlay file %s was made at another resolution."},
    {10719, u"The overlay file %s was made for another colour mode."},
    {10721, u"The overlay %s was made for another paper. Cancel the job?"},
    {10722, u"The overlay file %s exists already. Keep it and cancel this job?"},
    // Settings and messages.
    {10726, u"Default Settings"},
    {10727, u"Auto select by media type"},
    {10731, u"The overlay %s was made for another paper orientation. Cancel the job?"},
    {10735, u"Overlay"},
    {10738, u"This job carries no user identification and cannot be printed."},
    {10739, u"Printing"},
};

// The macro gets the array itself and no separate count, so adding a text takes a new row and
// nothing else here.
XL_STRING_RESOURCES(strings409, kStrings);

}  // namespace
