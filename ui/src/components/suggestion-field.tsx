import { Combobox, type ComboboxProps } from "./combobox";
import { useSuggestions } from "./use-suggestions";

interface SuggestionFieldProps extends Omit<ComboboxProps, "options"> {
  // Loads the suggestions for a text; called 90 ms after the last change.
  loadSuggestions: (text: string) => Promise<string[]>;
  // A change of this value loads the suggestions again (for example another country).
  reloadToken?: unknown;
}

// A text field offering what the catalogue already knows as the user types.
export function SuggestionField({ loadSuggestions, reloadToken, ...props }: SuggestionFieldProps) {
  const options = useSuggestions(loadSuggestions, props.value, reloadToken);
  return <Combobox {...props} options={options} />;
}
