#pragma once
// From the cards of a bulk-data file to the translated model: grid positions, the
// field-point split, the quadrilateral split and the pressure loads.
#include "translators/model_files/translated_model.h"
#include "translators/nastran/nastran_bulk_data.h"

namespace orvanta::translators::nastran {

// A model the solver could not use (a grid or element id given twice, an undefined grid,
// a boundary element on a field point, no boundary element) stops the run with a message.
TranslatedModel build_nastran_model(const NastranBulkData& data);

}  // namespace orvanta::translators::nastran
