// The library's five entry points, which OpenNI's registration header defines.

// The header reports the version of these macros. Halvane is written against 1.5.7.10, whose module
// interface the earlier 1.5 releases share.
#include <XnVersion.h>
#undef XN_MAINTENANCE_VERSION
#undef XN_BUILD_VERSION
#define XN_MAINTENANCE_VERSION 7
#define XN_BUILD_VERSION 10

#include "Exporters/NodeExporters.h"

#include <XnModuleCppRegistratration.h>

// The macros paste these names, so they cannot be qualified.
using qel::module::ModuleGestureRecognizerExporter;
using qel::module::ModuleHandsGeneratorExporter;
using qel::module::ModuleSceneAnalyzerExporter;
using qel::module::ModuleUserGeneratorExporter;

XN_EXPORT_MODULE(xn::Module)
XN_EXPORT_SCENE(ModuleSceneAnalyzerExporter)
XN_EXPORT_USER(ModuleUserGeneratorExporter)
XN_EXPORT_GESTURE(ModuleGestureRecognizerExporter)
XN_EXPORT_HANDS(ModuleHandsGeneratorExporter)
