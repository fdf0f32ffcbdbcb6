#pragma once
// From the records of an archive to the translated model: the field-mesh split of nodes
// and elements, the quadrilateral split, and the pressure loads on the triangles.
#include "translators/ansys/ansys_archive.h"
#include "translators/model_files/translated_model.h"

namespace orvanta::translators::ansys {

// Writes the node-number warnings to the console; a model the solver could not use
// (numbers out of range, volume elements, no boundary element) stops the run.
TranslatedModel build_ansys_model(const AnsysArchive& archive);

}  // namespace orvanta::translators::ansys
