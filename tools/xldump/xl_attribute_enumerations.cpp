// Which enumeration names the values of each enumerated attribute. The public lists give the
// enumerations and the attributes separately; several attributes share one enumeration.
#include "tools/xldump/xl_vocabulary.h"

namespace xldump {

const AttributeEnumerationEntry kAttributeEnumerationTable[] = {
    {2, "ColorDepth"},         {15, "ColorDepth"},      {51, "ColorDepth"},
    {3, "ColorSpace"},         {33, "DitherMatrix"},    {34, "DataType"},
    {36, "MediaDestination"},  {37, "MediaSize"},       {38, "MediaSource"},
    {39, "MediaType"},         {40, "Orientation"},     {45, "TxMode"},
    {48, "Measure"},           {52, "SimplexPageMode"}, {53, "DuplexPageMode"},
    {54, "DuplexPageSide"},    {65, "ArcDirection"},    {70, "ClipMode"},
    {71, "LineCap"},           {72, "LineJoin"},        {80, "DataType"},
    {83, "ClipRegion"},        {84, "ClipMode"},        {98, "ColorDepth"},
    {100, "ColorMapping"},     {101, "CompressMode"},   {104, "PatternPersistence"},
    {120, "ColorTreatment"},   {130, "DataOrg"},        {134, "Measure"},
    {136, "DataSource"},       {143, "ErrorReport"},    {172, "CharSubModeArray"},
    {173, "WritingMode"},
};
const size_t kAttributeEnumerationTableSize =
    sizeof(kAttributeEnumerationTable) / sizeof(kAttributeEnumerationTable[0]);

}  // namespace xldump
