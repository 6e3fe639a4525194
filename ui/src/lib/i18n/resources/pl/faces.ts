import type { ResourceTree } from "../../translate";

// Polish texts of face tagging in the viewer (and of naming in the people capsule).
// Counts stand after a label ("Twarze: 5") so one form reads right for every number.

export const plLightboxFaces: ResourceTree = {
  faceTagging: "Oznaczanie twarzy",
  faceTaggingPhoto: "Wykryj twarze na tym urządzeniu, kliknij ramkę twarzy i zapisz imię do przyszłego rozpoznawania.",
  faceTaggingVideo:
    "Wykrywaj twarze na jednej klatce naraz (zatrzymaj lub przewiń), kliknij ramkę twarzy i zapisz imię. Uruchom wykrywanie ponownie w innym miejscu nagrania, aby dodać osoby, które pojawiają się później – nowe twarze dochodzą do wcześniejszych.",
  videoFacePauseDetectHint:
    "Zatrzymaj odtwarzanie (lub użyj bieżącej pozycji) i stuknij Wykryj twarze – każde uruchomienie dodaje twarze z tej chwili, więc możesz oznaczyć wszystkie osoby z różnych fragmentów klipu.",
  detector: "Detektor",
  recognizer: "Rozpoznawanie",
  ready: "gotowy",
  missing: "brak",
  detectFaces: "Wykryj twarze",
  detectedMatched_one: "Wykryte twarze: {{count}}, automatycznie przypisane do znanych osób: {{matched}}.",
  detectedMatched_few: "Wykryte twarze: {{count}}, automatycznie przypisane do znanych osób: {{matched}}.",
  detectedMatched_many: "Wykryte twarze: {{count}}, automatycznie przypisane do znanych osób: {{matched}}.",
  detectedMatched_other: "Wykryte twarze: {{count}}, automatycznie przypisane do znanych osób: {{matched}}.",
  detectedOnly_one: "Wykryte twarze: {{count}}.",
  detectedOnly_few: "Wykryte twarze: {{count}}.",
  detectedOnly_many: "Wykryte twarze: {{count}}.",
  detectedOnly_other: "Wykryte twarze: {{count}}.",
  noFacesPhoto: "Na tym zdjęciu nie wykryto twarzy.",
  noFacesVideo: "Na reprezentatywnej klatce filmu nie wykryto twarzy.",
  facesSection: "Twarze ({{count}})",
  faceSlot: "Twarz {{n}}",
  unnamed: "Bez nazwy",
  matchPct: "{{pct}}%",
  faceTitleNamed: "Twarz {{n}}: {{name}}",
  faceTitleUnnamed: "Twarz {{n}} (bez nazwy)",
  nameThisPerson: "Nazwij tę osobę",
  nameHint: "Wybierz poniżej istniejącą osobę lub wpisz nowe imię; do dopasowywania używany jest ten sam identyfikator osoby.",
  changeAssignmentTitle: "Przypisz lub zmień osobę",
  changeAssignmentHint: "Ta twarz jest już przypisana – zmień imię, wybierz z listy lub usuń przypisanie poniżej.",
  namePlaceholder: "Wpisz lub wybierz istniejącą…",
  save: "Zapisz",
  updateAssignment: "Aktualizuj",
  faceTagSaved: "Zapisano oznaczenie twarzy.",
  clearAssigned: "Usuń przypisane imię",
  removedName: "Usunięto przypisane imię.",
  clickFacePhoto: "Kliknij ramkę twarzy lub wiersz listy, aby ją oznaczyć.",
  clickFaceVideo: "Kliknij ramkę twarzy na reprezentatywnej klatce lub wiersz listy, aby ją oznaczyć.",
};
