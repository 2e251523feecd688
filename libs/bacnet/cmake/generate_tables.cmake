# Turns the tab-separated reference tables in DATA_DIR into C++ arrays in OUTPUT, and the
# property identifiers into named constants in PROPERTY_OUTPUT ("present-value" becomes
# `present_value = 85`; included by bacnet/property.hpp inside its namespace).
# Usage: cmake -DDATA_DIR=<dir> -DOUTPUT=<file> -DPROPERTY_OUTPUT=<file> -P generate_tables.cmake
cmake_minimum_required(VERSION 3.20)

include(${CMAKE_CURRENT_LIST_DIR}/../../../cmake/write_if_changed.cmake)

set(tables
  kObjectTypes bacnet-object-types.tsv
  kObjectTypeNames bacnet-object-type-names.tsv
  kProperties bacnet-property-ids.tsv
  kUnits bacnet-engineering-units.tsv
  kUnitSymbols bacnet-unit-symbols.tsv
  kVendors bacnet-vendor-ids.tsv
  kErrorClasses bacnet-error-classes.tsv
  kErrorCodes bacnet-error-codes.tsv
  kRejectReasons bacnet-reject-reasons.tsv
  kAbortReasons bacnet-abort-reasons.tsv
  kServicesSupported bacnet-services-supported.tsv)

set(out "// Generated from the data/*.tsv files by generate_tables.cmake. Do not edit.\n")
list(LENGTH tables n)
math(EXPR last "${n} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET tables ${i} name)
  list(GET tables ${j} file)
  file(STRINGS "${DATA_DIR}/${file}" lines ENCODING UTF-8)
  list(REMOVE_AT lines 0)  # header row
  string(APPEND out "inline constexpr TableEntry ${name}[] = {\n")
  foreach(line IN LISTS lines)
    string(FIND "${line}" "\t" tab)
    if(tab LESS 1)
      message(FATAL_ERROR "${file}: malformed row '${line}'")
    endif()
    string(SUBSTRING "${line}" 0 ${tab} number)
    math(EXPR start "${tab} + 1")
    string(SUBSTRING "${line}" ${start} -1 text)
    if(NOT number MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${file}: bad number '${number}'")
    endif()
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    string(APPEND out "    {${number}u, \"${text}\"},\n")
  endforeach()
  string(APPEND out "};\n")
endforeach()

write_if_changed("${OUTPUT}" "${out}")

set(props "// Generated from data/bacnet-property-ids.tsv by generate_tables.cmake. Do not edit.\n")
file(STRINGS "${DATA_DIR}/bacnet-property-ids.tsv" lines ENCODING UTF-8)
list(REMOVE_AT lines 0)  # header row
foreach(line IN LISTS lines)
  string(REPLACE "\t" ";" fields "${line}")
  list(GET fields 0 number)
  list(GET fields 1 identifier)
  if(NOT identifier MATCHES "^[a-z][a-z0-9-]*$")
    message(FATAL_ERROR "bacnet-property-ids.tsv: identifier '${identifier}' cannot be a C++ name")
  endif()
  string(REPLACE "-" "_" name "${identifier}")
  string(APPEND props "inline constexpr std::uint32_t ${name} = ${number};\n")
endforeach()
write_if_changed("${PROPERTY_OUTPUT}" "${props}")
