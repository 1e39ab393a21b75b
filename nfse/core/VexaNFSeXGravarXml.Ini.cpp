// Part of the unit VexaNFSeXGravarXml: the RPS INI form of an invoice.
//
// Value forms: texts as they are (line breaks replaced, see TextoIni), integers in
// decimal, amounts in the general format of the fixed Brazilian profile (1500,5),
// dates dd/mm/yyyy, date-times dd/mm/yyyy hh:nn:ss (no time at midnight), flags 1/0,
// codes through the model's conversions or through the provider's (so that a family
// with codes of its own writes them).

#include "VexaBase.hpp"
#include "VexaClock.hpp"
#include "VexaIniFile.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXGravarXml.hpp"
#include "VexaNFSeXIniSecao.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Base.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

// Exact test, without trimming: a text of blanks counts as filled. The sections whose presence
// hangs on it therefore appear for a key field holding a single blank.
bool NaoVazio(std::string_view s) { return !s.empty(); }
// Trims first, so "  " counts as empty here and as filled in NaoVazio. Swapping one helper for the
// other changes which invoices get a section.
bool NaoEmBranco(std::string_view s) { return !Trim(s).empty(); }

}  // namespace

// A writer bound to one section of the INI. Its methods write at once and give the object back, so
// a temporary can carry a whole chain of calls and nothing has to be closed at the end; a named
// object is used where optional keys come between the fixed ones.
TSecaoIni::TSecaoIni(const TNFSeWClass& W, TMemIniFile& Ini, std::string Secao)
    : w_(W), ini_(Ini), s_(std::move(Secao)) {}

// The way texts reach the INI in this file: line breaks are taken out first, since a value must
// stay on its line. An empty value is passed on too, so leaving a key out is up to the caller.
TSecaoIni& TSecaoIni::Texto(std::string_view Chave, std::string_view Valor) {
  ini_.WriteString(s_, Chave, w_.TextoIni(Valor));
  return *this;
}
// Trims after the breaks are replaced, not before. With a blank as the break text, CR LF + "abc"
// first becomes " abc" and then "abc"; in the other order a replacement blank could stay at the
// edge of a value.
TSecaoIni& TSecaoIni::TextoAparado(std::string_view Chave, std::string_view Valor) {
  ini_.WriteString(s_, Chave, Trim(w_.TextoIni(Valor)));
  return *this;
}
// Takes 64 bits, so the narrower integers and codes of the model widen without loss.
TSecaoIni& TSecaoIni::Inteiro(std::string_view Chave, int64_t Valor) {
  ini_.WriteInt64(s_, Chave, Valor);
  return *this;
}
TSecaoIni& TSecaoIni::Valor(std::string_view Chave, double V) {
  ini_.WriteFloat(s_, Chave, V);
  return *this;
}
// Writes whatever it is given, with no test for an unset date. Callers either test for a value
// above 0, fall back on the current time, or use DataOuVazio.
TSecaoIni& TSecaoIni::Data(std::string_view Chave, TDateTime V) {
  ini_.WriteDate(s_, Chave, V);
  return *this;
}
// Date and time, with the same lack of a test as Data; DataHoraOuVazio is the form for a date that
// may be unset.
TSecaoIni& TSecaoIni::DataHora(std::string_view Chave, TDateTime V) {
  ini_.WriteDateTime(s_, Chave, V);
  return *this;
}
TSecaoIni& TSecaoIni::Flag(std::string_view Chave, bool V) {
  ini_.WriteBool(s_, Chave, V);
  return *this;
}
// A date not above 0 counts as unset. The key is still written, with an empty text, so a reader
// can tell "no date" from a key that does not exist.
TSecaoIni& TSecaoIni::DataOuVazio(std::string_view Chave, TDateTime V) {
  return V > 0 ? Data(Chave, V) : Texto(Chave, "");
}
// The counterpart of DataOuVazio for values with a time, under the same rule.
TSecaoIni& TSecaoIni::DataHoraOuVazio(std::string_view Chave, TDateTime V) {
  return V > 0 ? DataHora(Chave, V) : Texto(Chave, "");
}

// ---------------------------------------------------------------------------
// Building blocks

std::string TNFSeWClass::NomeSecaoIni(std::string_view Prefixo, int Numero, int Digitos) {
  // The number as it would be without zeros in front, kept to measure its digits and to name it in
  // the error.
  const std::string n = std::to_string(Numero);
  // A number wider than the format would give a name no reader counts on: with 3 digits, 7 gives
  // Itens007 and 999 gives Itens999, while 1000 has four digits and throws. A minus sign would
  // spoil the name as well, so negative numbers throw too.
  if (Numero < 0 || static_cast<int>(n.size()) > Digitos)
    throw EVexaNFSeException("Lista " + std::string(Prefixo) + ": o elemento " + n +
                             " não cabe na numeração de " + std::to_string(Digitos) + " dígito(s) do formato INI");
  return std::string(Prefixo) + IntToStrZero(Numero, Digitos);
}

// Refuses a list before its first section is written. Without it NomeSecaoIni would also throw,
// but after the elements that fit had gone into the INI, and its message would name one element
// instead of the size of the list.
void TNFSeWClass::VerificarTamanhoListaIni(std::string_view Prefixo, int Quantidade, int Digitos) {
  // Works out the largest number with so many digits: for 3 it goes 1, 10, 100, 1000 and, less
  // one, 999. Digitos must stay small enough for an int, at most 9; the callers here pass 1 to 4.
  int maximo = 1;
  for (int i = 0; i < Digitos; ++i) maximo *= 10;
  --maximo;
  if (Quantidade > maximo)
    throw EVexaNFSeException("Lista " + std::string(Prefixo) + " com " + std::to_string(Quantidade) +
                             " elementos: o formato INI numera no máximo " + std::to_string(maximo));
}

std::string TNFSeWClass::TextoIni(std::string_view Valor) const {
  // The common case: a text with neither CR nor LF is returned as it is, without asking the
  // provider for its break text.
  if (Valor.find_first_of("\r\n") == std::string_view::npos) return std::string(Valor);
  // The replacement is the provider's own break text, so that the break can still be told from
  // ordinary text when the value is used again.
  std::string quebra = QuebraDeLinhaProvedor();
  // A break text that is itself a line break would split the value all the same.
  if (quebra.find_first_of("\r\n") != std::string::npos) quebra = " ";
  std::string r;
  r.reserve(Valor.size());
  for (size_t i = 0; i < Valor.size(); ++i) {
    const char c = Valor[i];
    if (c == '\r' || c == '\n') {
      r += quebra;
      // CR LF is one break, so the LF after a CR is skipped. With ";" as the break text, "a" CR LF
      // "b" gives "a;b", while "a" LF LF "b" gives "a;;b". A CR or an LF standing alone counts as
      // a break of its own.
      if (c == '\r' && i + 1 < Valor.size() && Valor[i + 1] == '\n') ++i;
    } else {
      r += c;
    }
  }
  return r;
}

std::string TNFSeWClass::TextoDoIni(const TMemIniFile& AINIRec) {
  // CR LF is asked for explicitly, whatever the platform, because the replacement below looks for
  // exactly that pair. Values written through TextoIni hold no line break, so it finds the ends of
  // sections and not parts of a text.
  std::string texto = AINIRec.GetText("\r\n");
  // Every section ends with an empty line: CR LF CR LF becomes CR LF.
  return FastStringReplace(texto, "\r\n\r\n", "\r\n", rfReplaceAll);
}

// The clock set in Relogio goes first, which makes the dates filled in by default repeatable;
// without one the system time is used. The call is qualified with vexa:: to reach the free
// function.
TDateTime TNFSeWClass::Agora() const { return Relogio ? Relogio->Now() : vexa::Now(); }

// Turns the provider pointer into a reference after testing it, so the section methods need no
// null test of their own and fail with a clear message when called without a provider.
IVexaNFSeXProvider& TNFSeWClass::ProvedorIni() const {
  if (!FProvider) throw EVexaNFSeException("Nenhum provedor selecionado");
  return *FProvider;
}

// The same for the invoice. The methods fetch it anew through here, so each can be called alone
// and not just from GerarIniRps.
TNFSe& TNFSeWClass::NFSeIni() const {
  if (!NFSe) throw EVexaNFSeException("Nenhuma NFS-e informada");
  return *NFSe;
}

// The general entry gives the RPS form; the work is in GerarIniRps.
std::string TNFSeWClass::GerarIni() { return GerarIniRps(); }

std::string TNFSeWClass::GerarIniRps() {
  // The results of this call and the next are not used: they are made for their exceptions, so a
  // missing provider or invoice is reported before any section is built.
  ProvedorIni();
  NFSeIni();
  // The INI lives in memory for the length of this call. The steps below share nothing but it and
  // the invoice; each adds its sections or, when its data is absent, returns without writing. An
  // exception in one of them, such as a list that is too long, discards the whole text.
  TMemIniFile ini;
  GerarIniIdentificacaoNFSe(ini);
  GerarIniIdentificacaoRps(ini);
  GerarIniRpsSubstituido(ini);
  GerarIniNFSeSubstituicao(ini);
  GerarIniNFSeCancelamento(ini);
  GerarIniPrestador(ini);
  GerarIniTomador(ini);
  GerarIniIntermediario(ini);
  GerarIniTransportadora(ini);
  GerarIniConstrucaoCivil(ini);
  GerarIniServico(ini);
  GerarIniDeducoes(ini);
  GerarIniQuartos(ini);
  GerarIniEmails(ini);
  GerarIniGenericos(ini);
  GerarIniImpostos(ini);
  GerarIniDespesas(ini);
  GerarIniItens(ini);
  // From here come the groups of the national standard. Several of their methods have a second
  // parameter, Sempre, which this call leaves at its default.
  GerarIniComercioExterior(ini);
  GerarIniLocacaoSubLocacao(ini);
  GerarIniEvento(ini);
  GerarIniRodoviaria(ini);
  GerarIniInformacoesComplementares(ini);
  GerarIniValores(ini);
  GerarIniValoresNFSe(ini);
  GerarIniDocumentosDeducoes(ini);
  GerarIniTribMun(ini);
  GerarIniTribFederal(ini);
  GerarIniTotTrib(ini);
  GerarIniCondicaoPagamento(ini);
  // The sections become text at the very end, when the blank lines between them are taken out.
  return TextoDoIni(ini);
}

// ---------------------------------------------------------------------------
// Document, identification and parties

void TNFSeWClass::GerarIniIdentificacaoNFSe(TMemIniFile& AINIRec) {
  auto& p = ProvedorIni();
  const TNFSe& n = NFSeIni();
  // A named object, since optional keys are mixed with the fixed ones below.
  TSecaoIni s(*this, AINIRec, "IdentificacaoNFSe");
  // Two values are possible: an invoice whose tpXML is txmlRPS gives RPS, and whatever else it may
  // be gives NFSE.
  s.Texto("TipoXML", n.tpXML != txmlRPS ? "NFSE" : "RPS")
      .Texto("Numero", n.Numero)
      .Texto("NumeroLote", n.NumeroLote)
      .Texto("StatusNFSe", StatusNFSeToStr(n.SituacaoNfse));
  // From here to NfseSubstituidora the keys exist just when filled. A reader must treat their
  // absence as an empty value, unlike Numero or NumeroLote, which are written empty.
  if (NaoVazio(n.CodigoVerificacao)) s.Texto("CodigoVerificacao", n.CodigoVerificacao);
  if (NaoVazio(n.infNFSe.ID)) s.Texto("ID", n.infNFSe.ID);
  if (NaoVazio(n.NfseSubstituida)) s.Texto("NfseSubstituida", n.NfseSubstituida);
  if (NaoVazio(n.NfseSubstituidora)) s.Texto("NfseSubstituidora", n.NfseSubstituidora);
  s.Valor("ValorCredito", n.ValorCredito)
      .Texto("ChaveAcesso", n.ChaveAcesso)
      .Texto("Link", n.Link)
      .Texto("DescricaoCodigoTributacaoMunicipio", n.DescricaoCodigoTributacaoMunicipio)
      .Texto("refNF", n.refNF)
      .Texto("TipoEmissao", TipoEmissaoToStr(n.TipoEmissao))
      .Texto("EmpreitadaGlobal", EmpreitadaGlobalToStr(n.EmpreitadaGlobal))
      .Texto("ModeloNFSe", n.ModeloNFSe)
      .Texto("Canhoto", CanhotoToStr(n.Canhoto));
  // Tested with trimming, so a signature of blanks is left out, while the identifiers above go by
  // their length alone.
  if (NaoEmBranco(n.Assinatura)) s.Texto("Assinatura", n.Assinatura);
  s.Texto("Transacao", p.SimNaoToStr(n.Transacao));
}

void TNFSeWClass::GerarIniIdentificacaoRps(TMemIniFile& AINIRec) {
  auto& p = ProvedorIni();
  const TNFSe& n = NFSeIni();
  // Read once, so the dates that fall back on it agree with one another; separate readings could
  // fall on two sides of midnight and give an issue date and a Competencia of different days.
  const TDateTime agora = Agora();
  // An unset date (0 or less) becomes the current time. This applies to DataEmissao, Competencia,
  // Vencimento, DataPagamento and dhRecebimento: an invoice with no payment date states today's in
  // the INI, so the text does not show that the date was missing.
  auto ouAgora = [&](TDateTime d) { return d > 0 ? d : agora; };
  TSecaoIni s(*this, AINIRec, "IdentificacaoRps");
  // Codes go through the provider where a family may have its own, and through the model's
  // functions otherwise. In OutrasInformacoes the CR LF pairs are replaced here, and lone CR or LF
  // characters afterwards by Texto.
  s.Texto("SituacaoTrib", p.SituacaoTribToStr(n.SituacaoTrib))
      .Texto("Producao", p.SimNaoToStr(n.Producao))
      .Texto("Status", p.StatusRPSToStr(n.StatusRps))
      .Texto("OutrasInformacoes", FastStringReplace(n.OutrasInformacoes, "\r\n", QuebraDeLinhaProvedor(), rfReplaceAll))
      .Texto("TipoTributacaoRps", p.TipoTributacaoRPSToStr(n.TipoTributacaoRPS))
      .Texto("TipoRecolhimento", n.TipoRecolhimento)
      .Texto("SeriePrestacao", n.SeriePrestacao)
      .Texto("IdentificacaoRemessa", n.IdentificacaoRemessa)
      .Texto("Numero", n.IdentificacaoRps.Numero)
      .Texto("Serie", n.IdentificacaoRps.Serie)
      .Texto("Tipo", p.TipoRPSToStr(n.IdentificacaoRps.Tipo))
      .DataHora("DataEmissao", ouAgora(n.DataEmissao));
  // No fallback for this date: when unset, the key is left out instead of showing the current
  // time.
  if (n.DataEmissaoRps > 0) s.DataHora("DataEmissaoRps", n.DataEmissaoRps);
  // These dates are written without their time, even when they come from the current date and
  // time.
  s.Data("Competencia", ouAgora(n.Competencia))
      .Data("Vencimento", ouAgora(n.Vencimento))
      .Data("DataPagamento", ouAgora(n.DataPagamento))
      .Data("dhRecebimento", ouAgora(n.dhRecebimento))
      .Texto("NaturezaOperacao", NaturezaOperacaoToStr(n.NaturezaOperacao))
      .Valor("PercentualCargaTributaria", n.PercentualCargaTributaria)
      .Valor("ValorCargaTributaria", n.ValorCargaTributaria)
      .Valor("PercentualCargaTributariaMunicipal", n.PercentualCargaTributariaMunicipal)
      .Valor("ValorCargaTributariaMunicipal", n.ValorCargaTributariaMunicipal)
      .Valor("PercentualCargaTributariaEstadual", n.PercentualCargaTributariaEstadual)
      .Valor("ValorCargaTributariaEstadual", n.ValorCargaTributariaEstadual)
      .Texto("verAplic", n.verAplic)
      .Texto("tpEmit", tpEmitToStr(n.tpEmit))
      .Texto("RegRec", RegRecToStr(n.RegRec))
      .Texto("FrmRec", FrmRecToStr(n.FrmRec))
      .Texto("InformacoesComplementares", n.InformacoesComplementares)
      .Inteiro("Situacao", n.Situacao)
      .Texto("EqptoRecibo", n.EqptoRecibo)
      .Inteiro("TipoNota", n.TipoNota)
      .Texto("SiglaUF", n.SiglaUF)
      .Inteiro("EspecieDocumento", n.EspecieDocumento)
      .Inteiro("SerieTalonario", n.SerieTalonario)
      .Inteiro("FormaPagamento", n.FormaPagamento)
      .Inteiro("NumeroParcelas", n.NumeroParcelas)
      .Inteiro("id_sis_legado", n.id_sis_legado)
      .Texto("DeducaoMateriais", p.SimNaoToStr(n.DeducaoMateriais));
}

void TNFSeWClass::GerarIniRpsSubstituido(TMemIniFile& AINIRec) {
  const TNFSe& n = NFSeIni();
  // The number decides whether there is a replaced RPS. A series or type without a number is
  // ignored, as it identifies nothing.
  if (!NaoVazio(n.RpsSubstituido.Numero)) return;
  TSecaoIni(*this, AINIRec, "RpsSubstituido")
      .Texto("Numero", n.RpsSubstituido.Numero)
      .Texto("Serie", n.RpsSubstituido.Serie)
      .Texto("Tipo", ProvedorIni().TipoRPSToStr(n.RpsSubstituido.Tipo));
}

void TNFSeWClass::GerarIniNFSeSubstituicao(TMemIniFile& AINIRec) {
  const TNFSe& n = NFSeIni();
  // The key of the replaced NFS-e decides. A motive alone does not bring the section in, and a key
  // of blanks counts as none.
  if (!NaoEmBranco(n.subst.chSubstda)) return;
  TSecaoIni(*this, AINIRec, "NFSeSubstituicao")
      .Texto("chSubstda", n.subst.chSubstda)
      .Texto("cMotivo", cMotivoToStr(n.subst.cMotivo))
      .Texto("xMotivo", n.subst.xMotivo);
}

void TNFSeWClass::GerarIniNFSeCancelamento(TMemIniFile& AINIRec) {
  const TNFSe& n = NFSeIni();
  const auto& c = n.NfseCancelamento;
  // Either the date of the cancellation or a written reason is enough: the first comes with a
  // registered cancellation, the second can exist in a request that has no date yet.
  if (!(c.DataHora > 0 || NaoEmBranco(n.MotivoCancelamento))) return;
  // Two codes stand side by side from different places: CodigoCancelamento is the invoice's,
  // CodCancel the one in the request inside NfseCancelamento. They may differ, so neither replaces
  // the other.
  TSecaoIni(*this, AINIRec, "NFSeCancelamento")
      .Texto("MotivoCancelamento", n.MotivoCancelamento)
      .Texto("JustificativaCancelamento", n.JustificativaCancelamento)
      .Texto("CodigoCancelamento", n.CodigoCancelamento)
      .Texto("NumeroNFSe", c.Pedido.IdentificacaoNfse.Numero)
      .Texto("CNPJ", c.Pedido.IdentificacaoNfse.Cnpj)
      .Texto("InscricaoMunicipal", c.Pedido.IdentificacaoNfse.InscricaoMunicipal)
      .Texto("CodigoMunicipio", c.Pedido.IdentificacaoNfse.CodigoMunicipio)
      .Texto("CodCancel", c.Pedido.CodigoCancelamento)
      .Flag("Sucesso", c.Sucesso)
      .DataHora("DataHora", c.DataHora);
}

void TNFSeWClass::GerarIniPrestador(TMemIniFile& AINIRec) {
  auto& p = ProvedorIni();
  const TNFSe& n = NFSeIni();
  const auto& pr = n.Prestador;
  const auto& id = pr.IdentificacaoPrestador;
  // The section joins the provider's own data with tax settings held by the invoice itself, such
  // as the regime and the Simples Nacional options.
  TSecaoIni s(*this, AINIRec, "Prestador");
  // The key names cross over the field names: OptanteSN holds the yes/no of
  // OptanteSimplesNacional, while opSimpNac holds the code of the field OptanteSN. The document
  // goes under CNPJ even when it is a CPF, whereas the customer's section calls the same thing
  // CNPJCPF.
  s.Texto("Regime", p.RegimeEspecialTributacaoToStr(n.RegimeEspecialTributacao))
      .Texto("OptanteSN", p.SimNaoToStr(n.OptanteSimplesNacional))
      .Texto("opSimpNac", OptanteSNToStr(n.OptanteSN))
      .Texto("OptanteMEISimei", p.SimNaoToStr(n.OptanteMEISimei));
  // Left out when unset, since the date means nothing for a provider that has not opted.
  if (n.DataOptanteSimplesNacional > 0) s.DataHora("DataOptanteSimplesNacional", n.DataOptanteSimplesNacional);
  s.Texto("crc", pr.crc)
      .Texto("crc_estado", pr.crc_estado)
      .Texto("IncentivadorCultural", p.SimNaoToStr(n.IncentivadorCultural))
      .Texto("CNPJ", id.CpfCnpj)
      .Texto("InscricaoMunicipal", id.InscricaoMunicipal)
      .Texto("RegimeApuracaoSN", RegimeApuracaoSNToStr(n.RegimeApuracaoSN))
      .Texto("InscricaoEstadual", id.InscricaoEstadual)
      .Texto("NIF", id.Nif)
      .Texto("cNaoNIF", NaoNIFToStr(id.cNaoNIF))
      .Texto("CAEPF", id.CAEPF)
      .Texto("TipoPessoa", p.TipoPessoaToStr(id.Tipo))
      .Texto("RazaoSocial", pr.RazaoSocial)
      .Texto("NomeFantasia", pr.NomeFantasia)
      .Texto("TipoLogradouro", pr.Endereco.TipoLogradouro)
      .Texto("Logradouro", pr.Endereco.Endereco)
      .Texto("Numero", pr.Endereco.Numero)
      .Texto("Complemento", pr.Endereco.Complemento)
      .Texto("Bairro", pr.Endereco.Bairro)
      .Texto("CodigoMunicipio", pr.Endereco.CodigoMunicipio)
      .Texto("xMunicipio", pr.Endereco.xMunicipio)
      .Texto("UF", pr.Endereco.UF)
      .Inteiro("CodigoPais", pr.Endereco.CodigoPais)
      .Texto("xPais", pr.Endereco.xPais)
      .Texto("CEP", pr.Endereco.CEP)
      .Texto("DDD", pr.Contato.DDD)
      .Texto("Telefone", pr.Contato.Telefone)
      .Texto("Email", pr.Contato.Email)
      .Texto("xSite", pr.Contato.xSite);
  // The last three keys are additions for layouts that use them: an empty annex, a gross revenue
  // of zero or an unset start date leaves its key out.
  if (NaoVazio(pr.Anexo)) s.Texto("Anexo", pr.Anexo);
  if (pr.ValorReceitaBruta > 0) s.Valor("ValorReceitaBruta", pr.ValorReceitaBruta);
  if (pr.DataInicioAtividade > 0) s.Data("DataInicioAtividade", pr.DataInicioAtividade);
}

void TNFSeWClass::GerarIniTomador(TMemIniFile& AINIRec) {
  auto& p = ProvedorIni();
  const auto& t = NFSeIni().Tomador;
  const auto& id = t.IdentificacaoTomador;
  // Written even for a customer with no data, so that the section is there with empty values.
  // EnderecoInformado goes through SimNaoOpcToStr, while the two flags at the end go through
  // SimNaoToStr; the two conversions serve different types and cannot be exchanged.
  TSecaoIni(*this, AINIRec, "Tomador")
      .Texto("Tipo", p.TipoPessoaToStr(id.Tipo))
      .Texto("CNPJCPF", id.CpfCnpj)
      .Texto("InscricaoMunicipal", id.InscricaoMunicipal)
      .Texto("NIF", id.Nif)
      .Texto("cNaoNIF", NaoNIFToStr(id.cNaoNIF))
      .Texto("CAEPF", id.CAEPF)
      .Texto("DocEstrangeiro", id.DocEstrangeiro)
      .Texto("InscricaoEstadual", id.InscricaoEstadual)
      .Texto("RazaoSocial", t.RazaoSocial)
      .Texto("NomeFantasia", t.NomeFantasia)
      .Texto("EnderecoInformado", p.SimNaoOpcToStr(t.Endereco.EnderecoInformado))
      .Texto("TipoLogradouro", t.Endereco.TipoLogradouro)
      .Texto("Logradouro", t.Endereco.Endereco)
      .Texto("Numero", t.Endereco.Numero)
      .Texto("Complemento", t.Endereco.Complemento)
      .Texto("Bairro", t.Endereco.Bairro)
      .Texto("TipoBairro", t.Endereco.TipoBairro)
      .Texto("CodigoMunicipio", t.Endereco.CodigoMunicipio)
      .Texto("xMunicipio", t.Endereco.xMunicipio)
      .Texto("UF", t.Endereco.UF)
      .Inteiro("CodigoPais", t.Endereco.CodigoPais)
      .Texto("CEP", t.Endereco.CEP)
      .Texto("PontoReferencia", t.Endereco.PontoReferencia)
      .Texto("xPais", t.Endereco.xPais)
      .Texto("DDD", t.Contato.DDD)
      .Texto("TipoTelefone", t.Contato.TipoTelefone)
      .Texto("Telefone", t.Contato.Telefone)
      .Texto("Email", t.Contato.Email)
      .Texto("AtualizaTomador", p.SimNaoToStr(t.AtualizaTomador))
      .Texto("TomadorExterior", p.SimNaoToStr(t.TomadorExterior));
}

void TNFSeWClass::GerarIniIntermediario(TMemIniFile& AINIRec) {
  const auto& i = NFSeIni().Intermediario;
  // The CPF/CNPJ decides: an intermediary known just by a name or a NIF gets no section.
  if (!NaoVazio(i.Identificacao.CpfCnpj)) return;
  TSecaoIni s(*this, AINIRec, "Intermediario");
  s.Texto("CNPJCPF", i.Identificacao.CpfCnpj)
      .Texto("InscricaoMunicipal", i.Identificacao.InscricaoMunicipal)
      .Texto("NIF", i.Identificacao.Nif)
      .Texto("cNaoNIF", NaoNIFToStr(i.Identificacao.cNaoNIF))
      .Texto("CAEPF", i.Identificacao.CAEPF)
      .Texto("RazaoSocial", i.RazaoSocial)
      .Texto("IssRetido", ProvedorIni().SituacaoTributariaToStr(i.IssRetido));
  // Street or postal code stands for the whole address. When both are empty, the ten address keys
  // are left out together, even if a city or state is filled.
  if (NaoVazio(i.Endereco.Endereco) || NaoVazio(i.Endereco.CEP))
    s.Texto("Logradouro", i.Endereco.Endereco)
        .Texto("Numero", i.Endereco.Numero)
        .Texto("Complemento", i.Endereco.Complemento)
        .Texto("Bairro", i.Endereco.Bairro)
        .Texto("CodigoMunicipio", i.Endereco.CodigoMunicipio)
        .Texto("xMunicipio", i.Endereco.xMunicipio)
        .Texto("UF", i.Endereco.UF)
        .Inteiro("CodigoPais", i.Endereco.CodigoPais)
        .Texto("CEP", i.Endereco.CEP)
        .Texto("xPais", i.Endereco.xPais);
  // Outside the condition above, so the contact is written with or without an address.
  s.Texto("Telefone", i.Contato.Telefone).Texto("Email", i.Contato.Email);
}

void TNFSeWClass::GerarIniTransportadora(TMemIniFile& AINIRec) {
  const auto& t = NFSeIni().Transportadora;
  // The carrier's document decides, trimmed first: a name or number plate without it is not
  // written.
  if (!NaoEmBranco(t.xCpfCnpjTrans)) return;
  TSecaoIni(*this, AINIRec, "Transportadora")
      .Texto("xNomeTrans", t.xNomeTrans)
      .Texto("xCpfCnpjTrans", t.xCpfCnpjTrans)
      .Texto("xInscEstTrans", t.xInscEstTrans)
      .Texto("xPlacaTrans", t.xPlacaTrans)
      .Texto("xEndTrans", t.xEndTrans)
      .Inteiro("cMunTrans", t.cMunTrans)
      .Texto("xMunTrans", t.xMunTrans)
      .Texto("xUFTrans", t.xUFTrans)
      .Texto("xPaisTrans", t.xPaisTrans)
      .Texto("vTipoFreteTrans", TipoFreteToStr(t.vTipoFreteTrans));
}

void TNFSeWClass::GerarIniConstrucaoCivil(TMemIniFile& AINIRec) {
  const auto& c = NFSeIni().ConstrucaoCivil;
  // The work is written whenever the invoice holds any of it: layouts without a code of
  // the work still state its registrations and address.
  const bool comEndereco = NaoVazio(c.Endereco.Endereco) || NaoVazio(c.Endereco.CEP);
  // One filled field among the registrations, or an address, is enough. A municipality, state or
  // district alone is not, since comEndereco looks at street and postal code.
  if (!(NaoVazio(c.CodigoObra) || NaoVazio(c.Art) || NaoVazio(c.nCei) || NaoVazio(c.nProj) || NaoVazio(c.nMatri) ||
        NaoVazio(c.nNumeroEncapsulamento) || NaoVazio(c.inscImobFisc) || comEndereco))
    return;
  TSecaoIni s(*this, AINIRec, "ConstrucaoCivil");
  // Once the section exists, these seven keys are written whether filled or not; a work known just
  // by its Art has the other six empty.
  s.Texto("CodigoObra", c.CodigoObra)
      .Texto("Art", c.Art)
      .Texto("nCei", c.nCei)
      .Texto("nProj", c.nProj)
      .Texto("nMatri", c.nMatri)
      .Texto("nNumeroEncapsulamento", c.nNumeroEncapsulamento)
      .Texto("inscImobFisc", c.inscImobFisc);
  // The same flag that can open the section also rules its address keys, so the two decisions
  // cannot drift apart.
  if (comEndereco)
    s.Texto("CEP", c.Endereco.CEP)
        .Texto("xMunicipio", c.Endereco.xMunicipio)
        .Texto("UF", c.Endereco.UF)
        .Texto("Logradouro", c.Endereco.Endereco)
        .Texto("Numero", c.Endereco.Numero)
        .Texto("Complemento", c.Endereco.Complemento)
        .Texto("Bairro", c.Endereco.Bairro);
}

// ---------------------------------------------------------------------------
// Service and its lists

void TNFSeWClass::GerarIniServico(TMemIniFile& AINIRec) {
  auto& p = ProvedorIni();
  const auto& sv = NFSeIni().Servico;
  // Fetched once for the two long texts below.
  const std::string quebra = QuebraDeLinhaProvedor();
  // Discriminacao and Descricao have their breaks exchanged before Texto sees them. When the
  // provider's break text is itself a line break, it survives ChangeLineBreak, and TextoIni then
  // makes it a blank. The address keys come from sv.Endereco, but CodigoMunicipio and CodigoPais
  // are the service's own fields and may point to another place.
  TSecaoIni(*this, AINIRec, "Servico")
      .Texto("ItemListaServico", sv.ItemListaServico)
      .Texto("xItemListaServico", sv.xItemListaServico)
      .Texto("CodigoCnae", sv.CodigoCnae)
      .Texto("CodigoTributacaoMunicipio", sv.CodigoTributacaoMunicipio)
      .Texto("xCodigoTributacaoMunicipio", sv.xCodigoTributacaoMunicipio)
      .Texto("Discriminacao", ChangeLineBreak(sv.Discriminacao, quebra))
      .Texto("Descricao", ChangeLineBreak(sv.Descricao, quebra))
      .Texto("CodigoMunicipio", sv.CodigoMunicipio)
      .Inteiro("CodigoPais", sv.CodigoPais)
      .Texto("ExigibilidadeISS", p.ExigibilidadeISSToStr(sv.ExigibilidadeISS))
      .Texto("IdentifNaoExigibilidade", sv.IdentifNaoExigibilidade)
      .Inteiro("MunicipioIncidencia", sv.MunicipioIncidencia)
      .Texto("xMunicipioIncidencia", sv.xMunicipioIncidencia)
      .Texto("NumeroProcesso", sv.NumeroProcesso)
      .Texto("MunicipioPrestacaoServico", sv.MunicipioPrestacaoServico)
      .Texto("UFPrestacao", sv.UFPrestacao)
      .Texto("ResponsavelRetencao", p.ResponsavelRetencaoToStr(sv.ResponsavelRetencao))
      .Texto("TipoLancamento", TipoLancamentoToStr(sv.TipoLancamento))
      .Valor("ValorTotalRecebido", sv.ValorTotalRecebido)
      .Texto("Operacao", OperacaoToStr(sv.Operacao))
      .Texto("Tributacao", p.TributacaoToStr(sv.Tributacao))
      .Texto("CodigoNBS", sv.CodigoNBS)
      .Texto("CodigoInterContr", sv.CodigoInterContr)
      .Texto("CFPS", "")
      .Texto("Bairro", sv.Endereco.Bairro)
      .Texto("CEP", sv.Endereco.CEP)
      .Texto("xMunicipio", sv.Endereco.xMunicipio)
      .Texto("Complemento", sv.Endereco.Complemento)
      .Texto("Logradouro", sv.Endereco.Endereco)
      .Texto("Numero", sv.Endereco.Numero)
      .Texto("xPais", sv.Endereco.xPais)
      .Texto("UF", sv.Endereco.UF)
      .Valor("ValorCargaTributaria", sv.ValorCargaTributaria)
      .Valor("PercentualCargaTributaria", sv.PercentualCargaTributaria)
      .Texto("FonteCargaTributaria", sv.FonteCargaTributaria)
      .Texto("LocalPrestacao", LocalPrestacaoToStr(sv.LocalPrestacao))
      .Flag("PrestadoEmViasPublicas", sv.PrestadoEmViasPublicas)
      .Texto("InfAdicional", sv.InfAdicional)
      .Texto("xFormaPagamento", sv.xFormaPagamento);
}

void TNFSeWClass::GerarIniDeducoes(TMemIniFile& AINIRec) {
  auto& p = ProvedorIni();
  const auto& l = NFSeIni().Servico.Deducao;
  // Three digits: up to 999 deductions, checked before the first section is written. The numbered
  // lists of this file follow the same pattern, with the number of digits as part of each format.
  VerificarTamanhoListaIni("Deducoes", l.Count(), 3);
  for (int i = 0; i < l.Count(); ++i) {
    const auto& d = *l.Items(i);
    // The first deduction goes to Deducoes001. The prefix and the digits must match the check
    // above, or the check would allow a size the names cannot hold.
    TSecaoIni(*this, AINIRec, NomeSecaoIni("Deducoes", i + 1, 3))
        .Texto("DeducaoPor", p.DeducaoPorToStr(d.DeducaoPor))
        .Texto("TipoDeducao", p.TipoDeducaoToStr(d.TipoDeducao))
        .Texto("CpfCnpjReferencia", d.CpfCnpjReferencia)
        .Texto("NumeroNFReferencia", d.NumeroNFReferencia)
        .Valor("ValorTotalReferencia", d.ValorTotalReferencia)
        .Valor("PercentualDeduzir", d.PercentualDeduzir)
        .Valor("ValorDeduzir", d.ValorDeduzir);
  }
}

void TNFSeWClass::GerarIniQuartos(TMemIniFile& AINIRec) {
  const auto& l = NFSeIni().Quartos;
  VerificarTamanhoListaIni("Quartos", l.Count(), 3);
  for (int i = 0; i < l.Count(); ++i) {
    const auto& q = *l.Items(i);
    // CheckIn keeps its time, while a check-in at exactly midnight shows as a date alone, by the
    // rule for date-times.
    TSecaoIni(*this, AINIRec, NomeSecaoIni("Quartos", i + 1, 3))
        .Inteiro("CodigoInternoQuarto", q.CodigoInternoQuarto)
        .Inteiro("QtdHospedes", q.QtdHospedes)
        .DataHora("CheckIn", q.CheckIn)
        .Inteiro("QtdDiarias", q.QtdDiarias)
        .Valor("ValorDiaria", q.ValorDiaria);
  }
}

void TNFSeWClass::GerarIniEmails(TMemIniFile& AINIRec) {
  const auto& l = NFSeIni().email;
  // A single digit limits the format to Email1 to Email9. A tenth address throws and, within
  // GerarIniRps, no INI text comes out at all.
  VerificarTamanhoListaIni("Email", l.Count(), 1);
  for (int i = 0; i < l.Count(); ++i)
    TSecaoIni(*this, AINIRec, NomeSecaoIni("Email", i + 1, 1)).Texto("emailCC", l.Items(i)->emailCC);
}

void TNFSeWClass::GerarIniGenericos(TMemIniFile& AINIRec) {
  const auto& l = NFSeIni().Genericos;
  // One digit here too, so nine entries at most: Genericos1 to Genericos9.
  VerificarTamanhoListaIni("Genericos", l.Count(), 1);
  for (int i = 0; i < l.Count(); ++i)
    TSecaoIni(*this, AINIRec, NomeSecaoIni("Genericos", i + 1, 1))
        .Texto("Titulo", l.Items(i)->Titulo)
        .Texto("Descricao", l.Items(i)->Descricao);
}

void TNFSeWClass::GerarIniImpostos(TMemIniFile& AINIRec) {
  const auto& l = NFSeIni().Servico.Imposto;
  VerificarTamanhoListaIni("Impostos", l.Count(), 3);
  for (int i = 0; i < l.Count(); ++i) {
    const auto& m = *l.Items(i);
    // Valor appears twice for different things: as the method that writes an amount and as the
    // name of the key and field it writes.
    TSecaoIni(*this, AINIRec, NomeSecaoIni("Impostos", i + 1, 3))
        .Inteiro("Codigo", m.Codigo)
        .Texto("Descricao", m.Descricao)
        .Valor("Aliquota", m.Aliquota)
        .Valor("Valor", m.Valor);
  }
}

void TNFSeWClass::GerarIniDespesas(TMemIniFile& AINIRec) {
  const auto& l = NFSeIni().Despesa;
  VerificarTamanhoListaIni("Despesas", l.Count(), 3);
  for (int i = 0; i < l.Count(); ++i) {
    const auto& d = *l.Items(i);
    // The date of the expense is written with its time when it has one.
    TSecaoIni(*this, AINIRec, NomeSecaoIni("Despesas", i + 1, 3))
        .Texto("nItemDesp", d.nItemDesp)
        .Texto("xDesp", d.xDesp)
        .DataHora("dDesp", d.dDesp)
        .Valor("vDesp", d.vDesp);
  }
}

void TNFSeWClass::GerarIniItens(TMemIniFile& AINIRec) {
  auto& p = ProvedorIni();
  const auto& l = NFSeIni().Servico.ItemServico;
  const std::string quebra = QuebraDeLinhaProvedor();
  // The check covers the three section families of this loop, because they use the same number and
  // the same three digits.
  VerificarTamanhoListaIni("Itens", l.Count(), 3);
  for (int i = 0; i < l.Count(); ++i) {
    const auto& it = *l.Items(i);
    // Some keys are not spelled like their fields: CodServ goes to CodServico, CodLCServ to
    // codLCServico and ValorISS to ValorIss. The key is the format, so renaming a field must leave
    // it alone.
    TSecaoIni(*this, AINIRec, NomeSecaoIni("Itens", i + 1, 3))
        .Texto("Descricao", ChangeLineBreak(it.Descricao, quebra))
        .Texto("CodServico", it.CodServ)
        .Texto("codLCServico", it.CodLCServ)
        .Texto("CodigoCnae", it.CodigoCnae)
        .Texto("ItemListaServico", it.ItemListaServico)
        .Texto("xItemListaServico", it.xItemListaServico)
        .Valor("Quantidade", it.Quantidade)
        .Valor("ValorUnitario", it.ValorUnitario)
        .Valor("QtdeDiaria", it.QtdeDiaria)
        .Valor("ValorTaxaTurismo", it.ValorTaxaTurismo)
        .Valor("ValorDeducoes", it.ValorDeducoes)
        .Texto("xJustDeducao", it.xJustDeducao)
        .Valor("AliqReducao", it.AliqReducao)
        .Valor("ValorReducao", it.ValorReducao)
        .Valor("ValorIss", it.ValorISS)
        .Valor("Aliquota", it.Aliquota)
        .Valor("BaseCalculo", it.BaseCalculo)
        .Valor("DescontoIncondicionado", it.DescontoIncondicionado)
        .Valor("DescontoCondicionado", it.DescontoCondicionado)
        .Valor("ValorTotal", it.ValorTotal)
        .Texto("Tributavel", p.SimNaoToStr(it.Tributavel))
        .Texto("TipoUnidade", UnidadeToStr(it.TipoUnidade))
        .Texto("Unidade", it.Unidade)
        .Valor("ValorISSRetido", it.ValorISSRetido)
        .Valor("AliqISSST", it.AliqISSST)
        .Valor("ValorISSST", it.ValorISSST)
        .Valor("ValorBCCSLL", it.ValorBCCSLL)
        .Valor("AliqRetCSLL", it.AliqRetCSLL)
        .Valor("ValorCSLL", it.ValorCSLL)
        .Valor("ValorBCPIS", it.ValorBCPIS)
        .Valor("AliqRetPIS", it.AliqRetPIS)
        .Valor("ValorPIS", it.ValorPIS)
        .Valor("ValorBCCOFINS", it.ValorBCCOFINS)
        .Valor("AliqRetCOFINS", it.AliqRetCOFINS)
        .Valor("ValorCOFINS", it.ValorCOFINS)
        .Valor("ValorBCINSS", it.ValorBCINSS)
        .Valor("AliqRetINSS", it.AliqRetINSS)
        .Valor("ValorINSS", it.ValorINSS)
        .Valor("ValorBCRetIRRF", it.ValorBCRetIRRF)
        .Valor("AliqRetIRRF", it.AliqRetIRRF)
        .Valor("ValorIRRF", it.ValorIRRF)
        .Texto("TribMunPrestador", p.SimNaoToStr(it.TribMunPrestador))
        .Texto("CodMunPrestacao", it.CodMunPrestacao)
        .Inteiro("SituacaoTributaria", it.SituacaoTributaria)
        .Texto("CodCNO", it.CodCNO)
        .Valor("ValorTributavel", it.ValorTributavel)
        .Texto("idCnae", it.idCnae)
        .Valor("totalAproxTribServ", it.totalAproxTribServ);
    const auto& d = it.DadosDeducao;
    // The item's number ties the sections together: DadosDeducao003 and the partner's section 003
    // belong to Itens003. They are written even when the item has no deduction or partner, so the
    // three families have no gaps.
    TSecaoIni(*this, AINIRec, NomeSecaoIni("DadosDeducao", i + 1, 3))
        .Texto("TipoDeducao", p.TipoDeducaoToStr(d.TipoDeducao))
        .Texto("CpfCnpj", d.CpfCnpj)
        .Texto("NumeroNotaFiscalReferencia", d.NumeroNotaFiscalReferencia)
        .Valor("ValorTotalNotaFiscal", d.ValorTotalNotaFiscal)
        .Valor("PercentualADeduzir", d.PercentualADeduzir)
        .Valor("ValorADeduzir", d.ValorADeduzir);
    // Passes the number counted from 1, the one the section names show, and not the index of the
    // list.
    GerarIniDadosProfissionalParceiro(AINIRec, it.DadosProfissionalParceiro, i + 1);
  }
}

// Numero is the item's number, from 1 to 999. There is no list here to check: the caller has
// checked the items, and NomeSecaoIni refuses a number that does not fit.
void TNFSeWClass::GerarIniDadosProfissionalParceiro(TMemIniFile& AINIRec, const TDadosProfissionalParceiro& Parceiro,
                                                    int Numero) {
  // The section name is part of the format as other programs know it.
  TSecaoIni(*this, AINIRec, NomeSecaoIni("DadosProssionalParceiro", Numero, 3))
      .Texto("CpfCnpj", Parceiro.IdentificacaoParceiro.CpfCnpj)
      .Texto("InscricaoMunicipal", Parceiro.IdentificacaoParceiro.InscricaoMunicipal)
      .Texto("RazaoSocial", Parceiro.RazaoSocial)
      .Valor("PercentualProfissionalParceiro", Parceiro.PercentualProfissionalParceiro);
}

// ---------------------------------------------------------------------------
// National-standard groups

void TNFSeWClass::GerarIniComercioExterior(TMemIniFile& AINIRec, bool Sempre) {
  const auto& c = NFSeIni().Servico.comExt;
  // Without Sempre, a currency code or an amount in foreign currency is needed; the other fields,
  // such as nDI or mdic, do not bring the section in. Sempre skips the test, for a caller whose
  // format wants the section even when empty.
  if (!Sempre && !(c.tpMoeda != 0 || c.vServMoeda > 0)) return;
  TSecaoIni(*this, AINIRec, "ComercioExterior")
      .Texto("mdPrestacao", mdPrestacaoToStr(c.mdPrestacao))
      .Texto("vincPrest", vincPrestToStr(c.vincPrest))
      .Inteiro("tpMoeda", c.tpMoeda)
      .Valor("vServMoeda", c.vServMoeda)
      .Texto("mecAFComexP", mecAFComexPToStr(c.mecAFComexP))
      .Texto("mecAFComexT", mecAFComexTToStr(c.mecAFComexT))
      .Texto("movTempBens", MovTempBensToStr(c.movTempBens))
      .Texto("nDI", c.nDI)
      .Texto("nRE", c.nRE)
      .Inteiro("mdic", c.mdic);
}

void TNFSeWClass::GerarIniLocacaoSubLocacao(TMemIniFile& AINIRec, bool Sempre) {
  const auto& l = NFSeIni().Servico.Locacao;
  // The same scheme, with the extension or the number of posts as evidence. The codes categ and
  // objeto are not looked at.
  if (!Sempre && !(NaoVazio(l.extensao) || l.nPostes > 0)) return;
  TSecaoIni(*this, AINIRec, "LocacaoSubLocacao")
      .Texto("categ", categToStr(l.categ))
      .Texto("objeto", objetoToStr(l.objeto))
      .Texto("extensao", l.extensao)
      .Inteiro("nPostes", l.nPostes);
}

void TNFSeWClass::GerarIniEvento(TMemIniFile& AINIRec) {
  const auto& e = NFSeIni().Servico.Evento;
  // A name, a start or an end is enough. The event's address and idAtvEvt do not count by
  // themselves.
  if (!(NaoVazio(e.xNome) || e.dtIni > 0 || e.dtFim > 0)) return;
  TSecaoIni(*this, AINIRec, "Evento")
      .Texto("xNome", e.xNome)
      .Data("dtIni", e.dtIni)
      .Data("dtFim", e.dtFim)
      .Texto("idAtvEvt", e.idAtvEvt)
      .Texto("CEP", e.Endereco.CEP)
      .Texto("xMunicipio", e.Endereco.xMunicipio)
      .Texto("UF", e.Endereco.UF)
      .Texto("Logradouro", e.Endereco.Endereco)
      .Texto("Complemento", e.Endereco.Complemento)
      .Texto("Bairro", e.Endereco.Bairro);
}

void TNFSeWClass::GerarIniRodoviaria(TMemIniFile& AINIRec) {
  const auto& r = NFSeIni().Servico.ExplRod;
  // The number plate stands for the whole group: axles, category or contract without a plate are
  // not written.
  if (!NaoVazio(r.placa)) return;
  TSecaoIni(*this, AINIRec, "Rodoviaria")
      .Texto("categVeic", categVeicToStr(r.categVeic))
      .Inteiro("nEixos", r.nEixos)
      .Texto("rodagem", rodagemToStr(r.rodagem))
      .Texto("placa", r.placa)
      .Texto("sentido", r.sentido)
      .Texto("codAcessoPed", r.codAcessoPed)
      .Texto("codContrato", r.codContrato);
}

void TNFSeWClass::GerarIniInformacoesComplementares(TMemIniFile& AINIRec, bool Sempre) {
  const auto& i = NFSeIni().Servico.infoCompl;
  // Without Sempre, one of the three texts must be filled; then the three are written, the empty
  // ones included.
  if (!Sempre && !(NaoVazio(i.idDocTec) || NaoVazio(i.docRef) || NaoVazio(i.xInfComp))) return;
  TSecaoIni(*this, AINIRec, "InformacoesComplementares")
      .Texto("idDocTec", i.idDocTec)
      .Texto("docRef", i.docRef)
      .Texto("xInfComp", i.xInfComp);
}

// ---------------------------------------------------------------------------
// Values

void TNFSeWClass::GerarIniValores(TMemIniFile& AINIRec) {
  auto& p = ProvedorIni();
  const auto& v = NFSeIni().Servico.Valores;
  // ISSRetido is not a plain yes/no like the other withheld flags: it goes through
  // SituacaoTributariaToStr. valorOutrasRetencoes and OutrasRetencoes are two fields with two keys
  // that differ in name by the prefix, so one must not be taken for a copy of the other.
  TSecaoIni(*this, AINIRec, "Valores")
      .Valor("ValorServicos", v.ValorServicos)
      .Valor("ValorDeducoes", v.ValorDeducoes)
      .Valor("AliquotaDeducoes", v.AliquotaDeducoes)
      .Texto("JustificativaDeducao", v.JustificativaDeducao)
      .Valor("ValorPis", v.ValorPis)
      .Valor("AliquotaPis", v.AliquotaPis)
      .Texto("RetidoPis", p.SimNaoToStr(v.RetidoPis))
      .Valor("ValorCofins", v.ValorCofins)
      .Valor("AliquotaCofins", v.AliquotaCofins)
      .Texto("RetidoCofins", p.SimNaoToStr(v.RetidoCofins))
      .Valor("ValorInss", v.ValorInss)
      .Valor("AliquotaInss", v.AliquotaInss)
      .Texto("RetidoInss", p.SimNaoToStr(v.RetidoInss))
      .Valor("ValorIr", v.ValorIr)
      .Valor("AliquotaIr", v.AliquotaIr)
      .Texto("RetidoIr", p.SimNaoToStr(v.RetidoIr))
      .Valor("ValorCsll", v.ValorCsll)
      .Valor("AliquotaCsll", v.AliquotaCsll)
      .Texto("RetidoCsll", p.SimNaoToStr(v.RetidoCsll))
      .Texto("ISSRetido", p.SituacaoTributariaToStr(v.IssRetido))
      .Valor("AliquotaCpp", v.AliquotaCpp)
      .Valor("ValorCpp", v.ValorCpp)
      .Texto("RetidoCpp", p.SimNaoToStr(v.RetidoCpp))
      .Valor("valorOutrasRetencoes", v.valorOutrasRetencoes)
      .Valor("OutrasRetencoes", v.OutrasRetencoes)
      .Texto("DescricaoOutrasRetencoes", v.DescricaoOutrasRetencoes)
      .Valor("DescontoIncondicionado", v.DescontoIncondicionado)
      .Valor("DescontoCondicionado", v.DescontoCondicionado)
      .Valor("OutrosDescontos", v.OutrosDescontos)
      .Valor("ValorRepasse", v.ValorRepasse)
      .Valor("BaseCalculo", v.BaseCalculo)
      .Valor("Aliquota", v.Aliquota)
      .Valor("AliquotaSN", v.AliquotaSN)
      .Valor("ValorIss", v.ValorIss)
      .Valor("ValorIssRetido", v.ValorIssRetido)
      .Valor("ValorLiquidoNfse", v.ValorLiquidoNfse)
      .Valor("ValorTotalNotaFiscal", v.ValorTotalNotaFiscal)
      .Valor("ValorTotalTributos", v.ValorTotalTributos)
      .Valor("ValorRecebido", v.ValorRecebido)
      .Valor("IrrfIndenizacao", v.IrrfIndenizacao)
      .Valor("RetencoesFederais", v.RetencoesFederais)
      .Valor("totalAproxTrib", v.totalAproxTrib);
  // Read back by LerIniValores; written only when filled, so forms without it stay as they were.
  if (!v.dsImpostos.empty()) TSecaoIni(*this, AINIRec, "Valores").Texto("dsImpostos", v.dsImpostos);
}

void TNFSeWClass::GerarIniValoresNFSe(TMemIniFile& AINIRec) {
  // The values of the issued NFS-e, from the invoice and not from its service. BaseCalculo,
  // Aliquota, ValorLiquidoNfse and ValorIss have the same key names in Valores, where they are the
  // figures of the RPS; the section tells them apart.
  const auto& v = NFSeIni().ValoresNfse;
  TSecaoIni(*this, AINIRec, "ValoresNFSe")
      .Valor("BaseCalculo", v.BaseCalculo)
      .Valor("Aliquota", v.Aliquota)
      .Valor("ValorLiquidoNfse", v.ValorLiquidoNfse)
      .Valor("ValorIss", v.ValorIss);
}

void TNFSeWClass::GerarIniDocumentosDeducoes(TMemIniFile& AINIRec) {
  const auto& l = NFSeIni().Servico.Valores.DocDeducao;
  VerificarTamanhoListaIni("DocumentosDeducoes", l.Count(), 3);
  for (int i = 0; i < l.Count(); ++i) {
    const auto& d = *l.Items(i);
    // Brings the document's own fields and its two nested references, NFSeMun and NFNFS, into one
    // section; their key names do not clash.
    TSecaoIni(*this, AINIRec, NomeSecaoIni("DocumentosDeducoes", i + 1, 3))
        .Texto("chNFSe", d.chNFSe)
        .Texto("chNFe", d.chNFe)
        .Texto("nDoc", d.nDoc)
        .Texto("tpDedRed", tpDedRedToStr(d.tpDedRed))
        .Texto("xDescOutDed", d.xDescOutDed)
        .Data("dtEmiDoc", d.dtEmiDoc)
        .Valor("vDedutivelRedutivel", d.vDedutivelRedutivel)
        .Valor("vDeducaoReducao", d.vDeducaoReducao)
        .Texto("cMunNFSeMun", d.NFSeMun.cMunNFSeMun)
        .Texto("nNFSeMun", d.NFSeMun.nNFSeMun)
        .Texto("cVerifNFSeMun", d.NFSeMun.cVerifNFSeMun)
        .Texto("nNFS", d.NFNFS.nNFS)
        .Texto("modNFS", d.NFNFS.modNFS)
        .Texto("serieNFS", d.NFNFS.serieNFS);
    const auto& f = d.fornec;
    // Skips the supplier of this document and goes on to the next. The supplier must therefore
    // stay the last step of the loop: code added below it would be skipped too for documents
    // without one.
    if (!NaoVazio(f.Identificacao.CpfCnpj)) continue;
    // Carries the document's number and not a count of suppliers, so numbers can be missing: if
    // documents 1 and 3 have a supplier, the sections end in 001 and 003. A reader has to go by
    // the number of the document and not stop at the first gap.
    TSecaoIni(*this, AINIRec, NomeSecaoIni("DocumentosDeducoesFornecedor", i + 1, 3))
        .Texto("CNPJCPF", f.Identificacao.CpfCnpj)
        .Texto("InscricaoMunicipal", f.Identificacao.InscricaoMunicipal)
        .Texto("NIF", f.Identificacao.Nif)
        .Texto("cNaoNIF", NaoNIFToStr(f.Identificacao.cNaoNIF))
        .Texto("CAEEPF", f.Identificacao.CAEPF)
        .Texto("Logradouro", f.Endereco.Endereco)
        .Texto("Numero", f.Endereco.Numero)
        .Texto("Complemento", f.Endereco.Complemento)
        .Texto("Bairro", f.Endereco.Bairro)
        .Texto("CEP", f.Endereco.CEP)
        .Texto("xMunicipio", f.Endereco.xMunicipio)
        .Texto("UF", f.Endereco.UF)
        .Texto("Telefone", f.Contato.Telefone)
        .Texto("Email", f.Contato.Email);
  }
}

void TNFSeWClass::GerarIniTribMun(TMemIniFile& AINIRec, bool Sempre) {
  const auto& t = NFSeIni().Servico.Valores.tribMun;
  // Without Sempre, a rate, a reduction of the base or a result country above zero is needed.
  // Codes alone, such as tribISSQN or tpImunidade, do not count, because an enumerated code has a
  // value even in an untouched invoice and would bring the section in for nothing.
  if (!Sempre && !(t.pAliq > 0 || t.pRedBCBM > 0 || t.vRedBCBM > 0 || t.cPaisResult > 0)) return;
  TSecaoIni(*this, AINIRec, "tribMun")
      .Texto("tribISSQN", tribISSQNToStr(t.tribISSQN))
      .Inteiro("cPaisResult", t.cPaisResult)
      .Texto("tpBM", tpBMToStr(t.tpBM))
      .Texto("nBM", t.nBM)
      .Valor("vRedBCBM", t.vRedBCBM)
      .Valor("pRedBCBM", t.pRedBCBM)
      .Texto("tpSusp", tpSuspToStr(t.tpSusp))
      .Texto("nProcesso", t.nProcesso)
      .Texto("tpImunidade", tpImunidadeToStr(t.tpImunidade))
      .Valor("pAliq", t.pAliq)
      .Texto("tpRetISSQN", tpRetISSQNToStr(t.tpRetISSQN));
}

void TNFSeWClass::GerarIniTribFederal(TMemIniFile& AINIRec, bool Sempre) {
  const auto& t = NFSeIni().Servico.Valores.tribFed;
  // The PIS and COFINS rates and the withheld IRRF and CP are the evidence. Once one of them is
  // above zero, the whole group is written, zeros included.
  if (!Sempre && !(t.pAliqPis > 0 || t.pAliqCofins > 0 || t.vRetIRRF > 0 || t.vRetCP > 0)) return;
  TSecaoIni(*this, AINIRec, "tribFederal")
      .Texto("CST", CSTToStr(t.CST))
      .Valor("vBCPisCofins", t.vBCPisCofins)
      .Valor("pAliqPis", t.pAliqPis)
      .Valor("pAliqCofins", t.pAliqCofins)
      .Valor("vPis", t.vPis)
      .Valor("vCofins", t.vCofins)
      .Texto("tpRetPisCofins", tpRetPisCofinsToStr(t.tpRetPisCofins))
      .Valor("vRetCP", t.vRetCP)
      .Valor("vRetIRRF", t.vRetIRRF)
      .Valor("vRetCSLL", t.vRetCSLL);
}

void TNFSeWClass::GerarIniTotTrib(TMemIniFile& AINIRec) {
  const auto& t = NFSeIni().Servico.Valores.totTrib;
  // Has no test and no Sempre, unlike the two groups before it: the section is there for every
  // invoice. Amounts start with v and percentages with p, and both forms are written side by side.
  TSecaoIni(*this, AINIRec, "totTrib")
      .Texto("indTotTrib", indTotTribToStr(t.indTotTrib))
      .Valor("pTotTribSN", t.pTotTribSN)
      .Valor("vTotTribFed", t.vTotTribFed)
      .Valor("vTotTribEst", t.vTotTribEst)
      .Valor("vTotTribMun", t.vTotTribMun)
      .Valor("pTotTribFed", t.pTotTribFed)
      .Valor("pTotTribEst", t.pTotTribEst)
      .Valor("pTotTribMun", t.pTotTribMun);
}

void TNFSeWClass::GerarIniCondicaoPagamento(TMemIniFile& AINIRec) {
  auto& p = ProvedorIni();
  const TNFSe& n = NFSeIni();
  const auto& c = n.CondicaoPagamento;
  // Ends the whole method, not just the first section: with QtdParcela 0, neither OrgaoGerador nor
  // the instalments are written, even when they are filled.
  if (!(c.QtdParcela > 0)) return;
  TSecaoIni s(*this, AINIRec, "CondicaoPagamento");
  s.Inteiro("QtdParcela", c.QtdParcela).Texto("Condicao", p.CondicaoPagToStr(c.Condicao));
  // Instruction, code and creation date depend on the due date and are left out with it. An unset
  // DataCriacao becomes the current time, read anew here and so possibly later than the one used
  // in IdentificacaoRps.
  if (c.DataVencimento > 0)
    s.Data("DataVencimento", c.DataVencimento)
        .Texto("InstrucaoPagamento", c.InstrucaoPagamento)
        .Inteiro("CodigoVencimento", c.CodigoVencimento)
        .DataHora("DataCriacao", c.DataCriacao > 0 ? c.DataCriacao : Agora());
  // The issuing body is a section of its own, though it is written from here; its state, trimmed,
  // decides whether it appears.
  if (NaoEmBranco(n.OrgaoGerador.Uf))
    TSecaoIni(*this, AINIRec, "OrgaoGerador")
        .Texto("CodigoMunicipio", n.OrgaoGerador.CodigoMunicipio)
        .Texto("UF", n.OrgaoGerador.Uf);
  GerarIniParcelas(AINIRec);
}

void TNFSeWClass::GerarIniParcelas(TMemIniFile& AINIRec) {
  auto& p = ProvedorIni();
  const auto& parcelas = NFSeIni().CondicaoPagamento.Parcelas;
  // Two digits, so up to 99 instalments. The sections follow the length of the list and not
  // QtdParcela: with QtdParcela 3 and two entries in the list, Parcelas01 and Parcelas02 are
  // written.
  VerificarTamanhoListaIni("Parcelas", parcelas.Count(), 2);
  for (int i = 0; i < parcelas.Count(); ++i) {
    const auto& pa = *parcelas.Items(i);
    // Condicao is stated for each instalment besides the one in CondicaoPagamento, through the
    // same conversion of the provider.
    TSecaoIni(*this, AINIRec, NomeSecaoIni("Parcelas", i + 1, 2))
        .Texto("Parcela", pa.Parcela)
        .Data("DataVencimento", pa.DataVencimento)
        .Valor("Valor", pa.Valor)
        .Texto("Condicao", p.CondicaoPagToStr(pa.Condicao));
  }
}

}  // namespace vexa
