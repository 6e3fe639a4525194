#!/usr/bin/env bash
# Place commands through `sorvi invoke`: country and city suggestions over the names
# stored on media (grouped without case, "%" taken literally, limits held), and place
# coordinates from the place cache, with online look-ups off and with a geocoding
# service that cannot be reached (the failure is logged, the other labels resolved).
# The look-ups that reach a service are tested beside the handler, with a fake one.
# Usage: places_road_test.sh PATH_TO_SORVI
set -euo pipefail
sorvi=$1
source "$(dirname "$0")/../testing/invoke_checks.sh"

# An empty catalogue is made by the first call.
answers "no countries" list_place_country_suggestions_cmd '{"prefix":""}' '[]'
answers "no cities" list_place_city_suggestions_cmd '{"prefix":"","country":null}' '[]'

# Places as indexing and the enrichment job store them, by ascending id (newest last);
# item 6 has a blank country.
places=("Finland|Helsinki" " finland|Espoo" "10% Land|Ten" "100 Land|Hundred" "Norway|Oslo"
  "  |Nowhere")
sql="INSERT INTO media_items (id, file_path, file_name, media_type, place_country, place_city) VALUES "
separator=
for i in "${!places[@]}"; do
  n=$((i + 1))
  sql+="$separator($n, '/lib/$n.jpg', '$n.jpg', 'photo', '${places[$i]%|*}', '${places[$i]#*|}')"
  separator=,
done
sqlite3 "$data/sorvi.db" "$sql;"

# ---- Suggestions ---------------------------------------------------------------------------
answers "countries, newest first, each group by its greatest spelling" \
  list_place_country_suggestions_cmd '{"prefix":"  "}' '["Norway","100 Land","10% Land","finland"]'
answers "10% literally" list_place_country_suggestions_cmd '{"prefix":"10%"}' '["10% Land"]'
answers "10 matches both" list_place_country_suggestions_cmd '{"prefix":" 10"}' \
  '["100 Land","10% Land"]'
answers "case ignored" list_place_country_suggestions_cmd '{"prefix":"FIN"}' '["finland"]'
answers "limit 0 gives one" list_place_country_suggestions_cmd '{"prefix":"","limit":0}' \
  '["Norway"]'
answers "cities of Finland" list_place_city_suggestions_cmd \
  '{"prefix":"","country":" FINLAND ","limit":null}' '["Espoo","Helsinki"]'
answers "cities of Finland starting with h" list_place_city_suggestions_cmd \
  '{"prefix":"h","country":"finland"}' '["Helsinki"]'
answers "blank country: every city" list_place_city_suggestions_cmd \
  '{"prefix":"","country":"   "}' '["Nowhere","Oslo","Hundred","Ten","Espoo","Helsinki"]'
answers "no country: every city" list_place_city_suggestions_cmd '{"prefix":"","limit":2}' \
  '["Nowhere","Oslo"]'

# Limits: 40 without one, at most 200 with one.
sqlite3 "$data/sorvi.db" "WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 340)
  INSERT INTO media_items (id, file_path, file_name, media_type, place_country, place_city)
  SELECT i, '/lib/' || i || '.jpg', i || '.jpg', 'photo', 'Country ' || i, 'City ' || i FROM n;"
count() { invoke "$1" "$2" | jq length; }
check "countries: no limit gives 40" 40 "$(count list_place_country_suggestions_cmd '{"prefix":""}')"
check "countries: 500 gives 200" 200 \
  "$(count list_place_country_suggestions_cmd '{"prefix":"","limit":500}')"
check "cities: no limit gives 40" 40 "$(count list_place_city_suggestions_cmd '{"prefix":""}')"
check "cities: 500 gives 200" 200 \
  "$(count list_place_city_suggestions_cmd '{"prefix":"","limit":500}')"

# ---- Coordinates ---------------------------------------------------------------------------
sqlite3 "$data/sorvi.db" "INSERT INTO place_geocode_cache (place_key, lat, lon)
  VALUES ('paris, france', 48.8566, 2.3522), ('oslo', 59.91, 10.75);"
answers "nothing to resolve" resolve_place_coordinates '{"labels":[]}' '[]'
answers "one cache row, two spellings; repeats and blanks dropped" resolve_place_coordinates \
  '{"labels":["Paris,  France"," paris, france ","Oslo","Oslo","  "]}' \
  '[{"label":"Paris,  France","lat":48.8566,"lon":2.3522},{"label":"paris, france","lat":48.8566,"lon":2.3522},{"label":"Oslo","lat":59.91,"lon":10.75}]'

settings=$(invoke get_settings '{}')
invoke save_settings "{\"settings\":$(jq -c '.placeNamesOnlineLookup = false' <<<"$settings")}" >/dev/null
log=$work/offline.log
check "online off: only the cache" '[{"label":"Oslo","lat":59.91,"lon":10.75}]' \
  "$(SORVI_GEOCODER_URL=http://127.0.0.1:1 invoke resolve_place_coordinates \
    '{"labels":["Bergen","Oslo"]}' 2>"$log")"
check "online off: nothing asked" '' "$(grep resolve_place_coordinates "$log" || true)"

# Online look-ups are off until the user turns them on.
check "online look-ups start off" false "$(jq -c .placeNamesOnlineLookup <<<"$settings")"
invoke save_settings "{\"settings\":$(jq -c '.placeNamesOnlineLookup = true' <<<"$settings")}" >/dev/null
log=$work/online.log
check "a service that cannot be reached" '[{"label":"Oslo","lat":59.91,"lon":10.75}]' \
  "$(SORVI_GEOCODER_URL=http://127.0.0.1:1 invoke resolve_place_coordinates \
    '{"labels":["Bergen","Oslo"]}' 2>"$log")"
check "the failure is logged with its causes" '[resolve_place_coordinates] Bergen: Nominatim search "Bergen": ' \
  "$(grep -o '^\[resolve_place_coordinates\] Bergen: Nominatim search "Bergen": ' "$log")"
check "nothing cached for it" 0 \
  "$(sqlite3 "$data/sorvi.db" "SELECT count(*) FROM place_geocode_cache WHERE place_key = 'bergen'")"

exit $((failures > 0))
