#pragma once
// The process's limit of open descriptors, which bounds the connections a
// server can hold: every connection is one descriptor.

// Raises the soft limit to the hard limit, as far as the system lets it;
// the soft limit now.
int RaiseDescriptorLimit();
// The soft limit now.
int DescriptorLimit();
