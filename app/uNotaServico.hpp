// Note builders: the service note that the program was started for, read from the
// management system's database and turned into one invoice (TNFSe).
//
// One builder serves every provider name: the reference builder (ISS.NET) plus a table
// of what each other provider name does differently (house number, taker document,
// amounts, address, extra columns, fixed values). The AGILI builder adds the per-item
// partner emission.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "VexaDFe.Conversao.hpp"
#include "VexaDatabase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConversao.Provedor.hpp"

namespace quorvane {

class TfrmPrincipal;

// ---- Helpers of the builders

// xValor rounded to |Casas| decimals, half up as judged on the value's decimal text
// (15 significant digits): 10.005 gives 10.01, 10.0049 gives 10.00.
double RoundTo5(double xValor, int Casas);

// Texto upper-cased, trimmed, accented letters folded (other characters outside the
// kept set become blanks), cut or padded to TamanhoDesejado characters: on the right
// with AcrescentarADireita, else on the left keeping the last characters.
std::string Formatar(const std::string& Texto, int TamanhoDesejado, bool AcrescentarADireita,
                     char32_t CaracterAcrescentar);

// True when every character is a digit 0-9; the empty text counts as numeric.
bool IsNumeric(const std::string& ATexto);

// The most characters of the note's description that are sent in the municipal layouts;
// kDiscriminacaoInteira: all of it (the national DPS, which stops a note whose description
// is longer than its xDescServ takes).
inline constexpr size_t kLimiteDiscriminacao = 1000;
inline constexpr size_t kDiscriminacaoInteira = static_cast<size_t>(-1);

// The note's description (column Discriminacao of row ALinha) as it is sent: its first
// ALimite characters, blanks (character 32) trimmed at both ends. When the
// cut loses more than blanks, the step log says so, naming the field. A NUL character
// in the column raises (TextoDaColuna).
std::string DiscriminacaoDaNota(TfrmPrincipal& AFrm, const vexa::platform::TVexaDbResult& ANota, size_t ALinha = 0,
                                size_t ALimite = kLimiteDiscriminacao);

// An amount column read as the builders read it: a currency value of four decimals.
double ValorDaColuna(const vexa::platform::TVexaDbValue& AValor);

// A decimal field of a layout: at most Digitos digits, Casas of them after the point.
struct TCampoDecimal {
  int Digitos;
  int Casas;
};

// The amounts' own field in the ABRASF and national layouts (the largest value it holds
// is 9999999999999.99): no note holds an amount wider than it.
inline constexpr TCampoDecimal kCampoValor{15, 2};

// A narrower field that a provider name's layouts give a column of the note.
struct TCampoDaColuna {
  const char* Coluna;
  TCampoDecimal Campo;
};

// The checks a note passes before anything is built from it or sent (row ALinha of the
// note query ANota): the services' value given and not negative, no other amount
// negative (the net value column only when ALiquidoEnviado: it is sent as it stands) or
// unreadable, neither the deductions nor the unconditional discount more than the
// services' value, every amount finite and fitting kCampoValor and the fields of
// ACampos its column goes into (as written, with the field's decimals), the RPS number,
// when the note states one, 1 or more (without one the note goes with its code), and, when
// AConferirDocumento, the taker's CPF/CNPJ valid (checked by the document validator; a
// blank one is a taker without document). Raises vexa::EVexaException naming the column
// with its table and the note ("A coluna NOTA_SERVICO.ValorServicos da nota 5 está vazia
// (NULL): ...", "O valor da coluna NOTA_SERVICO.AliquotaServicos da nota 5 não cabe no
// campo da NFS-e (máximo 99,99): 123.5", "O valor da coluna NOTA_SERVICO.ValorDeducoes da
// nota 5 é maior que o valor dos serviços: 150,00 (NOTA_SERVICO.ValorServicos: 100,00)",
// an amount that is no number, or an RPS number below 1, as every value of the database that
// is not what it is read as (MsgValorDaColuna), "CPF/CNPJ do tomador inválido: ...").
// Returns the taker's document without its punctuation (dots, dashes, slashes, blanks).
std::string ConferirNota(const TfrmPrincipal& AFrm, const vexa::platform::TVexaDbResult& ANota, size_t ALinha,
                         bool AConferirDocumento, const std::vector<TCampoDaColuna>& ACampos = {},
                         bool ALiquidoEnviado = false);

// ---- Per-provider rules

enum class TRegraNumeroTomador {
  Formatado,             // Formatar(number or "s/n", 10, left, blank), a longer number whole
  DigitosOuZeroAparado,  // the number when not blank and its trimmed text is numeric, else "0"
  DigitosOuZeroGuardado, // the number when not blank and its stored text is numeric, else "0"
  DigitosOuUm,           // the number when its trimmed text is non-empty and numeric, else "1"
};

enum class TRegraDocumentoTomador {
  Guardado,  // the stored document unless VALIDAR_CPF_COMANDA_NFSE is "N"
  Tamanho,   // 11 characters: CPF, 14: CNPJ, else empty
  SoCpf,     // 11 characters, else empty
  Sempre,    // the stored document whatever it holds
};

enum class TRegraValores {
  Parceiro,        // SALAO_PARCEIRO_NAO_DEDUZIR decides whether deductions count
  DeducoesFixas,   // deductions reduce the base only; ISS computed also when withheld
  Agili,           // the note's own base; the withheld ISS moves
};

enum class TRegraEndereco {
  Padroes,                 // defaults for blank street, complement, district and CEP
  Guardado,                // columns as read
  GuardadoCidadeAlternativa,  // as read; blank taker city takes the service's municipality
  GuardadoComDocumento,    // as read, and only when the taker has a document
};

struct TRegrasNota {
  const char* Provedor;
  bool ComandaFechada = false;  // reads COD_COMANDA_FECH into vCod_comanda_fechado
  bool NumeroLote = false;      // reads NUMERO_LOTE (BETHA takes it as the lot number)
  bool LocalidadeDaPessoa = false;
  bool DefineAmbiente = false;  // the environment comes from the branch
  bool NumerosComZeros = false; // RPS number and invoice number with at least ten digits (zeros before)
  bool RegimePadraoNenhum = false;
  bool OptanteDaNota = false;   // OptanteSimplesNacional "2" gives snNao
  bool DefineProducao = true;
  bool ZeroItemLista = false;   // "0" before the item-list code
  bool SemIssMunicipio5106752 = false;
  bool SemCnaeETributacao = false;  // CodigoCnae and CodigoTributacaoMunicipio not set
  bool TributacaoDoItemLista = false;  // CodigoTributacaoMunicipio = ItemListaServico
  bool CnaeDoItemLista = false;
  bool CnaeSoEm5105259 = false;
  bool PrefixoServico = false;  // short descriptions get "SERVIÇO REALIZADO: "
  bool SemDiscriminacao = false;       // Servico.Discriminacao not set
  bool SemDiscriminacaoEm5107925 = false;
  bool ItemUnico = false;       // one item: description, quantity 1, the services' value
  bool ItemComCnae = false;     // ... with the note's CNAE code
  bool ItemComCodLCServ = false;  // ... with CodLCServ = ItemListaServico
  bool ItemComValorTotal = false; // ... with ValorTotal = ValorServicos
  bool LoteDaNota = false;      // vNumeroLote = NUMERO_LOTE
  bool Situacao1 = false;       // the invoice's Situacao = 1
  bool Dsf = false;             // series 99, RPS date, taxation, CNAE + "00", digits-only registration
  bool ItensPorParceiro = false;  // per-item partner emission (AGILI)
  bool IssRetidoMovido = false;   // the withheld ISS column counts only when withheld
  bool Publica = false;           // application version, nature by regime, MEEPP establishment
  bool Ipm = false;               // the IPM assignment list (its own order and fixed values)
  bool LoteDoRps = false;       // the invoice's NumeroLote = NumeroRPS
  const char* TipoLogradouro = "";  // set on the taker address when not empty
  bool CodigoPaisServico1058 = false;
  bool SemMunicipioIncidencia = false;
  bool SemCodigoPaisTomador = false;
  vexa::TnfseNaturezaOperacao Natureza = vexa::no1;
  vexa::TnfseResponsavelRetencao Responsavel = vexa::rtPrestador;
  bool ResponsavelReferencia = false;  // rtTomador when withheld, else rtNenhum
  TRegraNumeroTomador Numero = TRegraNumeroTomador::Formatado;
  TRegraDocumentoTomador Documento = TRegraDocumentoTomador::Guardado;
  TRegraValores Valores = TRegraValores::Parceiro;
  TRegraEndereco Endereco = TRegraEndereco::Padroes;
  // The narrowest field of the name's layouts that the rate goes into (each amount goes
  // into kCampoValor): by default the ABRASF rate field.
  TCampoDecimal Aliquota = {5, 4};
};

// The application and version the national DPS states as its issuer's (verAplic).
std::string VersaoAplicativoNacional();

// The note's column as the installer knows it, with its table: "NOTA_SERVICO.SerieRPS",
// "NOTA_SERVICO_PROFISSIONAL.SerieRPS" for a professional's note.
std::string ColunaDaNota(bool AProfissional, std::string_view AColuna);

// AMensagem (an error of the component about the national DPS, naming its elements as a
// path or as the schema validator does) with where the installer finds each element it
// names: " [na nota: NOTA_SERVICO.CepTomador, FILIAL.CODIGO_REGIME_TRIBUTARIO]"; the
// message unchanged when it names none. AProfissional: the note is a professional's.
std::string ComColunaDaNotaNacional(const std::string& AMensagem, bool AProfissional);

// The rules of a provider name; nullptr for a name that has no note builder here.
const TRegrasNota* RegrasNota(const std::string& ATipoNFSE);

// The taker's document as the note builder of the run's provider name (ANacional: the
// national DPS, which states the document as the note keeps it) sends it, from the note's
// stored CnpjTomador: its digits, or none where the name's rule leaves it out.
std::string DocumentoTomadorDoEnvio(const TfrmPrincipal& AFrm, const std::string& ACnpjTomador, bool ANacional);

// The RPS number as the note builder of ATipoNFSE sends it, from the note's stored number
// ANumeroRps (below 1: the note's code ANotaServico): ten digits with leading zeros where
// the builder writes them (ISSRio, SAATRI), the decimal number otherwise. A note already
// sent is asked for by this number, never by the stored one.
std::string NumeroRpsDoEnvio(const std::string& ATipoNFSE, int64_t ANumeroRps, int ANotaServico);

// The RPS identification the note builder of ATipoNFSE gives the invoice, from the note's
// stored RPS number and series: the number as NumeroRpsDoEnvio writes it, the stored series
// ASerieRps ("85" for IPM, whose builder does not read it) and always the type trRPS,
// whatever the note's TipoRPS column holds. A note already sent is asked for by it.
vexa::TIdentificacaoRps IdentificacaoRpsDoEnvio(const std::string& ATipoNFSE, int64_t ANumeroRps,
                                                const std::string& ASerieRps, int ANotaServico);

// The series of provision the ISSDSF builder sends; ISSDSF's query by RPS names the RPS by it.
inline constexpr const char* kSeriePrestacaoDsf = "99";

// Gives the invoice to fill: called once, only when the note row was found (the
// component's list, emptied by the caller beforehand, creates it; tests give their own).
using TNovaNFSe = std::function<vexa::TNFSe&()>;

// The note builder of AFrm.vTipoNFSE. Reads the note row of AFrm.vCodFilial,
// vNotaServico and vCodProfissional and fills the invoice that ANovaNFSe gives.
// AAmbiente is the component's configured environment: it decides Producao, and the
// builders that take the environment from the branch set it. Returns false when no
// note row was found (no invoice asked for). Database and conversion errors raise.
// AProvedor is the provider that the component selected: for a municipality on the
// national standard (proPadraoNacional) the invoice is the national DPS, stated from the
// note and the branch alone, the same for every name (AAmbiente then the branch's
// environment), and no name's builder takes part in it.
// Raises vexa::EVexaException for a provider name without a builder, for a note that
// ConferirNota refuses (before the invoice is asked for), and for an amount the builder
// computes (base, ISS, net value, an item's base, ISS or partner share) that does not
// fit its field or, but for the partner share, is below zero (before anything is sent).
bool MontarNotaServico(TfrmPrincipal& AFrm, const TNovaNFSe& ANovaNFSe, vexa::TVexaTipoAmbiente& AAmbiente,
                       vexa::TnfseProvedor AProvedor = vexa::proNenhum);

}  // namespace quorvane
