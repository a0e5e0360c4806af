// Placeholder until the stand-in installation generator lands.
namespace standin {}
