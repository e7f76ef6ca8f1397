/* Both macros expand to this header's own name and line, not the includer's. */
__FILE__ __LINE__
