# Writes the helper kinds' source text into a C++ file as one string (cmake -P, with INPUT and
# OUTPUT set), so that the translator carries it inside itself.
file(READ ${INPUT} text)
file(WRITE ${OUTPUT}.tmp "// Generated from helper_kinds.inc.\nextern const char translate_helper_kinds[];\nconst char translate_helper_kinds[] = R\"QKINDS(${text})QKINDS\";\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
