/*
 * Turns a Conam XML document or INI text into the fields of the invoice that NFSe points to.
 * LerXml settles tpXML from the root element and hands over to LerXmlRps or LerXmlNfse, which
 * share the taker's address rows and LerReg30. The INI side runs one step per section; several
 * steps test tpXML to decide how much of their section to take, so it has to be set before they
 * run. Some steps use amounts that earlier ones stored, which makes the order of calls part of the
 * result: withholdings come before the totals, and the withheld ISS before the net amount.
 */
#include "Conam.LerXml.hpp"

#include <string>

#include "VexaIniFile.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXIniSecao.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

// Day first: 03/04 is the third of April, not the fourth of March.
constexpr const char* kFormatoData = "DD/MM/YYYY";
// In this notation nn stands for the minutes, since mm is the month.
constexpr const char* kFormatoDataHora = "DD/MM/YYYY hh:nn:ss";

// A date of an answer: 0 for an empty text, EConvertError for one that does not read.
TDateTime Data(const std::string& ATexto) { return ATexto.empty() ? 0 : StringToDateTime(ATexto, kFormatoData); }

// The taker's address rows, which the RPS and the answer record share.
void LerEnderecoTomador(const TVexaXmlNode* r, TEndereco& e) {
  // The record gives the municipality by name and state, so CodigoMunicipio is left as it was.
  e.Endereco = LerStr(r, "LogTom");
  e.Numero = LerStr(r, "NumEndTom");
  e.Complemento = LerStr(r, "ComplEndTom");
  e.Bairro = LerStr(r, "BairroTom");
  e.xMunicipio = LerStr(r, "MunTom");
  e.UF = LerStr(r, "SiglaUFTom");
  e.CEP = LerStr(r, "CepTom");
}

// The record of a document: the root itself when it is one, else its child.
const TVexaXmlNode* Registro(const TVexaXmlNode* ARaiz) {
  // LocalName leaves the namespace prefix out, so a prefixed root is recognised as well.
  if (ARaiz && ARaiz->LocalName() == "Reg20Item") return ARaiz;
  return Filho(ARaiz, "Reg20Item");
}

}  // namespace

void TNFSeR_Conam::Configuracao() {
  TNFSeRClass::Configuracao();
  // Appended after the base has run, so that the base's own element names stay in the list beside
  // this one.
  ElementosNota.push_back("Reg20Item");
}

bool TNFSeR_Conam::LerXml() {
  PrepararLeitura("TNFSeR_Conam");

  const TDocumentoLido lido(*this);
  const TVexaXmlNode* raiz = lido.Raiz();
  // raiz needs no null test, because a document without root has already raised. A root Reg20Item
  // gives an RPS, while the same record inside Reg20 gives an NFS-e, so the wrapper decides and
  // not the content. The kind goes to the invoice too, so that reader and invoice agree on it.
  tpXML = raiz->LocalName() == "Reg20Item" ? txmlRPS : txmlNFSe;
  NFSe->tpXML = tpXML;
  if (tpXML == txmlNFSe)
    LerXmlNfse(raiz);
  else
    LerXmlRps(raiz);
  return true;
}

// Works on what the earlier steps stored in Servico.Valores, so it has to run after the last of
// them. With services of 1000, a conditional discount of 20 and an unconditional one of 30, the
// invoice total is 950; the federal withholdings are summed apart and do not lower it.
void TNFSeR_Conam::Totalizar() {
  auto& v = NFSe->Servico.Valores;
  v.RetencoesFederais = v.ValorPis + v.ValorCofins + v.ValorInss + v.ValorIr + v.ValorCsll;
  v.ValorTotalNotaFiscal = v.ValorServicos - v.DescontoCondicionado - v.DescontoIncondicionado;
}

// Sorts the items by their tax code, whatever order they come in. A code outside the five is
// passed over, and a repeated code leaves the values of its last item.
void TNFSeR_Conam::LerReg30(const TVexaXmlNode* ARegistro) {
  auto& v = NFSe->Servico.Valores;
  for (const TVexaXmlNode* item : Filhos(Filho(ARegistro, "Reg30"), "Reg30Item")) {
    const std::string sigla = LerStr(item, "TributoSigla");
    const double aliquota = LerDec(item, "TributoAliquota"), valor = LerDec(item, "TributoValor");
    if (sigla == "IR") {
      v.AliquotaIr = aliquota;
      v.ValorIr = valor;
    } else if (sigla == "PIS") {
      v.AliquotaPis = aliquota;
      v.ValorPis = valor;
    } else if (sigla == "COFINS") {
      v.AliquotaCofins = aliquota;
      v.ValorCofins = valor;
    } else if (sigla == "CSLL") {
      v.AliquotaCsll = aliquota;
      v.ValorCsll = valor;
    } else if (sigla == "INSS") {
      v.AliquotaInss = aliquota;
      v.ValorInss = valor;
    }
  }
  // The sum is taken from the fields and not from the items: PIS 6.50 and COFINS 30.00 give 36.50,
  // and a tax without an item counts with whatever its field already held.
  v.RetencoesFederais = v.ValorPis + v.ValorCofins + v.ValorInss + v.ValorIr + v.ValorCsll;
}

void TNFSeR_Conam::LerXmlNfse(const TVexaXmlNode* ARaiz) {
  TNFSe& f = *NFSe;
  // Set before the record is looked for, so an answer without a record leaves a normal invoice and
  // no error.
  f.SituacaoNfse = snNormal;
  const TVexaXmlNode* r = FilhoOu(ARaiz, "Reg20Item", "CompNfse");
  if (!r) return;

  f.Numero = LerStr(r, "NumNf");
  f.SeriePrestacao = LerStr(r, "SerNf");
  // Just the code 2 cancels; any other text leaves the normal situation set above.
  if (LerStr(r, "SitNf") == "2") f.SituacaoNfse = snCancelado;
  f.MotivoCancelamento = LerStr(r, "MotivoCncNf");
  // The issue date may come under either of two names, and DtEmi wins when both are filled. When
  // both are empty, DataEmissao and Competencia keep their earlier values instead of being reset
  // to the zero date.
  std::string emissao = LerStr(r, "DtEmi");
  if (emissao.empty()) emissao = LerStr(r, "DtEmiNf");
  if (!emissao.empty()) {
    f.DataEmissao = Data(emissao);
    f.Competencia = f.DataEmissao;
  }
  f.DataEmissaoRps = Data(LerStr(r, "DtEmiRps"));
  // Unlike the dates read through Data, a text that does not read gives 0 here instead of raising,
  // so a bad time of receipt does not stop the reading.
  f.dhRecebimento = StringToDateTimeDef(LerStr(r, "DtHrGerNf"), 0, kFormatoDataHora);
  f.IdentificacaoRps.Numero = LerStr(r, "NumRps");
  f.IdentificacaoRps.Serie = LerStr(r, "SerRps");
  // The identifier is the digits of the RPS number followed by the series as it stands: number 123
  // and series A give 123A.
  f.InfID.ID = OnlyNumber(f.IdentificacaoRps.Numero) + f.IdentificacaoRps.Serie;
  f.CodigoVerificacao = LerStr(r, "CodVernf");
  f.OptanteSimplesNacional = LerStr(r, "TipoTribPre") == "SN" ? snSim : snNao;
  const std::string adesao = LerStr(r, "DtAdeSN");
  // A date left blank arrives as its separators alone. Without this test Data would try to convert
  // them and raise EConvertError for a provider that has no adhesion date.
  if (!adesao.empty() && adesao != "/  /") f.DataOptanteSimplesNacional = Data(adesao);

  auto& pr = f.Prestador;
  pr.RazaoSocial = LerStr(r, "RazSocPre");
  pr.IdentificacaoPrestador.CpfCnpj = LerStr(r, "CpfCnpjPre");
  pr.IdentificacaoPrestador.InscricaoEstadual = LerStr(r, "IEPr");
  pr.IdentificacaoPrestador.InscricaoMunicipal = LerStr(r, "CodCadBic");
  pr.Endereco.Endereco = LerStr(r, "LogPre");
  pr.Endereco.Numero = LerStr(r, "NumEndPre");
  pr.Endereco.Bairro = LerStr(r, "BairroPre");
  pr.Endereco.Complemento = LerStr(r, "ComplEndPre");
  pr.Endereco.xMunicipio = LerStr(r, "MunPre");
  pr.Endereco.CEP = LerStr(r, "CepPre");
  pr.Endereco.UF = LerStr(r, "SiglaUFPre");

  f.Servico.Discriminacao = RestaurarQuebras(LerStr(r, "DiscrSrv"));
  VerificarSeConteudoEhLista(f.Servico.Discriminacao);
  f.Servico.ItemListaServico = LerStr(r, "CodSrv");
  f.Servico.xItemListaServico = ItemListaServicoDescricao(f.Servico.ItemListaServico);

  // VlNFS is the amount of the services (as the RPS states it); the net amount, which
  // the NFS-e does not state, is that less the withholdings (Totalizar).
  const double issRetido = LerDec(r, "VlIssRet");
  // Kept in a local because the same amount is the services' value below, whether or not ISS was
  // withheld.
  const double servicos = LerDec(r, "VlNFS");
  auto& vn = f.ValoresNfse;
  vn.BaseCalculo = LerDec(r, "VlBasCalc");
  vn.Aliquota = LerDec(r, "AlqIss");
  // ValoresNfse keeps the ISS exactly as the record states it; the copy in Servico.Valores may be
  // zeroed below.
  vn.ValorIss = LerDec(r, "VlIss");

  auto& v = f.Servico.Valores;
  v.ValorServicos = servicos;
  v.BaseCalculo = vn.BaseCalculo;
  v.Aliquota = vn.Aliquota;
  v.ValorIssRetido = issRetido;
  // The withheld amount alone tells the case. With VlIss 50 and VlIssRet 50 the services' ValorIss
  // becomes 0 and ValorIssRetido holds 50; with VlIssRet 0 the ValorIss stays 50 and the
  // withholding is normal.
  if (issRetido > 0) {
    v.IssRetido = stRetencao;
    v.ValorIss = 0;
  } else {
    v.IssRetido = stNormal;
    v.ValorIss = vn.ValorIss;
  }
  v.ValorDeducoes = LerDec(r, "VlDed");
  v.JustificativaDeducao = LerStr(r, "DiscrDed");

  auto& t = f.Tomador;
  t.RazaoSocial = LerStr(r, "RazSocTom");
  t.IdentificacaoTomador.CpfCnpj = LerStr(r, "CpfCnpjTom");
  LerEnderecoTomador(r, t.Endereco);

  // The withholdings have to be in v before TotalizarValores works on it, and the net amount can
  // be copied to ValoresNfse only after that call.
  LerReg30(r);
  TotalizarValores(v, false);
  vn.ValorLiquidoNfse = v.ValorLiquidoNfse;
  LerCampoLink();
}

void TNFSeR_Conam::LerXmlRps(const TVexaXmlNode* ARaiz) {
  const TVexaXmlNode* r = Registro(ARaiz);
  // A document without the record leaves the invoice as it was; LerXml still returns true.
  if (!r) return;
  TNFSe& f = *NFSe;
  // A type other than the text RPS is kept as trNone and does not stop the reading.
  f.IdentificacaoRps.Tipo = LerStr(r, "TipoNFS") == "RPS" ? trRPS : trNone;
  f.IdentificacaoRps.Numero = LerStr(r, "NumRps");
  f.IdentificacaoRps.Serie = LerStr(r, "SerRps");
  const std::string emissao = LerStr(r, "DtEmi");
  // The one date fills both the RPS issue date and Competencia. An empty one leaves both
  // untouched, which is why Data is not called straight on the field.
  if (!emissao.empty()) {
    f.DataEmissaoRps = Data(emissao);
    f.Competencia = f.DataEmissaoRps;
  }
  auto& v = f.Servico.Valores;
  // NAO is the one text that means not withheld; anything else, an empty text included, counts as
  // withheld. The amount in VlIssRet plays no part here, unlike in LerXmlNfse.
  v.IssRetido = LerStr(r, "RetFonte") == "NAO" ? stNormal : stRetencao;
  f.Servico.ItemListaServico = LerStr(r, "CodSrv");
  f.Servico.Discriminacao = RestaurarQuebras(LerStr(r, "DiscrSrv"));
  VerificarSeConteudoEhLista(f.Servico.Discriminacao);
  v.ValorServicos = LerDec(r, "VlNFS");
  v.ValorDeducoes = LerDec(r, "VlDed");
  v.JustificativaDeducao = LerStr(r, "DiscrDed");
  v.BaseCalculo = LerDec(r, "VlBasCalc");
  v.Aliquota = LerDec(r, "AlqIss");
  // The ISS and the withheld ISS are both kept as the RPS states them; the zeroing done for an
  // NFS-e does not apply here.
  v.ValorIss = LerDec(r, "VlIss");
  v.ValorIssRetido = LerDec(r, "VlIssRet");

  auto& t = f.Tomador;
  // The RPS record and the answer record spell this tag differently (CpfCnpTom here, CpfCnpjTom in
  // LerXmlNfse), so the line cannot be shared between the two methods.
  t.IdentificacaoTomador.CpfCnpj = LerStr(r, "CpfCnpTom");
  t.RazaoSocial = LerStr(r, "RazSocTom");
  t.Endereco.TipoLogradouro = LerStr(r, "TipoLogtom");
  LerEnderecoTomador(r, t.Endereco);
  t.Contato.Telefone = LerStr(r, "Telefone");
  t.IdentificacaoTomador.InscricaoMunicipal = LerStr(r, "InscricaoMunicipal");

  auto& pr = f.Prestador.Endereco;
  // A consumer's place is the provider's: the record carries it as the taker's.
  if (t.IdentificacaoTomador.CpfCnpj == "CONSUMIDOR") {
    // Fills gaps only: a municipality or state already known for the provider is kept. The
    // place-of-service rows below, when present, replace it in any case.
    if (pr.xMunicipio.empty()) pr.xMunicipio = t.Endereco.xMunicipio;
    if (pr.UF.empty()) pr.UF = t.Endereco.UF;
  }
  // The place-of-service rows are written only for a service at the provider's address.
  if (Filho(r, "LogLocPre")) {
    // The presence of the element decides, not its content, so an empty LogLocPre still means the
    // provider's address and its rows overwrite the address held so far.
    f.LogradouLocalPrestacaoServico = llpPrestador;
    pr.TipoLogradouro = LerStr(r, "TipoLogLocPre");
    pr.Endereco = LerStr(r, "LogLocPre");
    pr.Numero = LerStr(r, "NumEndLocPre");
    pr.Complemento = LerStr(r, "ComplEndLocPre");
    pr.Bairro = LerStr(r, "BairroLocPre");
    pr.xMunicipio = LerStr(r, "MunLocPre");
    pr.UF = LerStr(r, "SiglaUFLocpre");
    pr.CEP = LerStr(r, "CepLocPre");
  } else {
    f.LogradouLocalPrestacaoServico = llpTomador;
  }

  // The first address belongs to the taker's contact; the other two make up the invoice's e-mail
  // list.
  t.Contato.Email = LerStr(r, "Email1");
  // The document's copies replace the invoice's: a document read twice gives them once.
  f.email.Clear();
  // Empty elements are skipped, so a record with just Email3 filled gives a list of one entry, in
  // first place.
  for (const char* tag : {"Email2", "Email3"}) {
    const std::string email = LerStr(r, tag);
    if (!email.empty()) f.email.New()->emailCC = email;
  }
  // The record has no discount rows here, so the discounts that enter the total are those the
  // invoice already held.
  v.ValorTotalNotaFiscal = v.ValorServicos - v.DescontoCondicionado - v.DescontoIncondicionado;
  LerReg30(r);
}

// ---------------------------------------------------------------------------------------
// INI form

bool TNFSeR_Conam::LerIni() { return LerIniFormaPropria(); }

// The kind is set on the reader and on the invoice before any section is read, because the steps
// below test tpXML to leave out the keys that belong to an NFS-e.
bool TNFSeR_Conam::LerIniRps(TMemIniFile& AINIRec) {
  tpXML = txmlRPS;
  NFSeIni().tpXML = txmlRPS;
  LerINIIdentificacaoNFSe(AINIRec);
  LerINIIdentificacaoRps(AINIRec);
  LerINIDadosServico(AINIRec);
  LerINIDadosValores(AINIRec);
  LerINIDadosTomador(AINIRec);
  LerINIIdentificacaoPrestador(AINIRec);
  LerINIListaEmail(AINIRec);
  return true;
}

// LerINIValoresNFSe must follow LerINIDadosValores: it needs the withheld ISS read there and
// replaces the services' amount, base and rate. Totalizar comes last because the invoice total
// depends on that replaced amount.
bool TNFSeR_Conam::LerIniNfse(TMemIniFile& AINIRec) {
  LerINIIdentificacaoNFSe(AINIRec);
  LerINIIdentificacaoRps(AINIRec);
  LerINIDadosServico(AINIRec);
  LerINIDadosValores(AINIRec);
  LerINIDadosTomador(AINIRec);
  LerINIIdentificacaoPrestador(AINIRec);
  LerINIListaEmail(AINIRec);
  LerINIValoresNFSe(AINIRec);
  Totalizar();
  return true;
}

// A missing section leaves the invoice as it was. An RPS takes just the place of service; the
// number, situation and dates are read for an NFS-e alone.
void TNFSeR_Conam::LerINIIdentificacaoNFSe(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "IdentificacaoNFSe");
  if (!s.Existe()) return;
  TNFSe& n = NFSeIni();
  // A missing key counts as 1.
  n.LogradouLocalPrestacaoServico = StrToLogradouroLocalPrestacaoServico(s.Texto("LogradouLocalPrestacaoServico", "1"));
  if (tpXML != txmlNFSe) return;
  n.Numero = s.Texto("Numero");
  n.SeriePrestacao = s.Texto("SeriePrestacao");
  bool ok = true;
  n.SituacaoNfse = StrToStatusNFSe(ok, s.Texto("StatusNFSe"));
  n.MotivoCancelamento = s.Texto("MotivoCancelamento");
  s.DataSePreenchida("DataEmissao", n.DataEmissao);
  s.DataSePreenchida("Competencia", n.Competencia);
  s.DataSePreenchida("dhRecebimento", n.dhRecebimento);
  n.CodigoVerificacao = s.Texto("CodigoVerificacao");
}

void TNFSeR_Conam::LerINIIdentificacaoRps(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "IdentificacaoRps");
  if (!s.Existe()) return;
  TNFSe& n = NFSeIni();
  n.IdentificacaoRps.Numero = s.Texto("Numero", "0");
  n.IdentificacaoRps.Serie = s.Texto("Serie", "0");
  // Runs after the NFS-e identification, so a date given in this section replaces the one read
  // there.
  s.DataSePreenchida("DataEmissao", n.DataEmissao);
  // The RPS date falls back on DataEmissao, which may come from this section or from the NFS-e
  // identification, so leaving the key out does not leave the RPS undated.
  if (!s.DataSePreenchida("DataEmissaoRps", n.DataEmissaoRps)) n.DataEmissaoRps = n.DataEmissao;
  if (tpXML == txmlNFSe) n.InfID.ID = OnlyNumber(n.IdentificacaoRps.Numero) + n.IdentificacaoRps.Serie;
}

void TNFSeR_Conam::LerINIDadosServico(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "Servico");
  if (!s.Existe()) return;
  auto& sv = NFSeIni().Servico;
  sv.ItemListaServico = s.Texto("ItemListaServico");
  sv.Discriminacao = RestaurarQuebras(s.Texto("Discriminacao"));
  // The description is taken from the file for an NFS-e; for an RPS the field is not touched.
  if (tpXML == txmlNFSe) sv.xItemListaServico = s.Texto("xItemListaServico");
}

// Reads the same amounts for both kinds, then stops for an RPS, whose IssRetido and invoice total
// are not worked out here.
void TNFSeR_Conam::LerINIDadosValores(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "Valores");
  if (!s.Existe()) return;
  auto& v = NFSeIni().Servico.Valores;
  v.ValorServicos = s.Valor("ValorServicos");
  v.ValorDeducoes = s.Valor("ValorDeducoes");
  v.JustificativaDeducao = s.Texto("JustificativaDeducao");
  v.BaseCalculo = s.Valor("BaseCalculo");
  v.Aliquota = s.Valor("Aliquota");
  v.ValorIss = s.Valor("ValorIss");
  v.ValorIssRetido = s.Valor("ValorIssRetido");
  v.ValorPis = s.Valor("ValorPis");
  v.AliquotaPis = s.Valor("AliquotaPis");
  v.ValorCofins = s.Valor("ValorCofins");
  v.AliquotaCofins = s.Valor("AliquotaCofins");
  v.ValorCsll = s.Valor("ValorCsll");
  v.AliquotaCsll = s.Valor("AliquotaCsll");
  v.ValorInss = s.Valor("ValorInss");
  v.AliquotaInss = s.Valor("AliquotaInss");
  v.ValorIr = s.Valor("ValorIr");
  v.AliquotaIr = s.Valor("AliquotaIr");
  if (tpXML != txmlNFSe) return;
  // As the XML reading: a withheld ISS stays in ValorIssRetido and none is due.
  if (v.ValorIssRetido > 0) {
    v.IssRetido = stRetencao;
    v.ValorIss = 0;
  } else {
    v.IssRetido = stNormal;
  }
  // Provisional for an NFS-e: LerINIValoresNFSe may still replace ValorServicos, after which
  // Totalizar works the total out again.
  v.ValorTotalNotaFiscal = v.ValorServicos - v.DescontoCondicionado - v.DescontoIncondicionado;
}

// Same fields for an RPS and an NFS-e. A missing section leaves the taker untouched, while a
// present one writes every field below.
void TNFSeR_Conam::LerINIDadosTomador(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "Tomador");
  if (!s.Existe()) return;
  auto& t = NFSeIni().Tomador;
  t.IdentificacaoTomador.CpfCnpj = s.Texto("CNPJCPF");
  t.IdentificacaoTomador.InscricaoMunicipal = s.Texto("InscricaoMunicipal");
  t.IdentificacaoTomador.InscricaoEstadual = s.Texto("InscricaoEstadual");
  t.RazaoSocial = s.Texto("RazaoSocial");
  t.Endereco.TipoLogradouro = s.Texto("TipoLogradouro");
  t.Endereco.Endereco = s.Texto("Logradouro");
  t.Endereco.Numero = s.Texto("Numero");
  t.Endereco.Complemento = s.Texto("Complemento");
  t.Endereco.Bairro = s.Texto("Bairro");
  t.Endereco.CodigoMunicipio = s.Texto("CodigoMunicipio");
  t.Endereco.xMunicipio = s.Texto("xMunicipio");
  t.Endereco.UF = s.Texto("UF");
  t.Endereco.CodigoPais = s.Inteiro("CodigoPais");
  t.Endereco.CEP = s.Texto("CEP");
  t.Endereco.xPais = s.Texto("xPais");
  t.Contato.Telefone = s.Texto("Telefone");
  t.Contato.Email = s.Texto("Email");
}

// The address is read for both kinds. The provider's name, registrations and Simples option are
// taken from the file for an NFS-e only, so reading an RPS leaves those fields as they were.
void TNFSeR_Conam::LerINIIdentificacaoPrestador(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "Prestador");
  if (!s.Existe()) return;
  TNFSe& n = NFSeIni();
  auto& pr = n.Prestador;
  pr.Endereco.xMunicipio = s.Texto("xMunicipio");
  pr.Endereco.UF = s.Texto("UF");
  pr.Endereco.TipoLogradouro = s.Texto("TipoLogradouro");
  pr.Endereco.Endereco = s.Texto("Logradouro");
  pr.Endereco.Numero = s.Texto("Numero");
  pr.Endereco.Complemento = s.Texto("Complemento");
  pr.Endereco.Bairro = s.Texto("Bairro");
  pr.Endereco.CEP = s.Texto("CEP");
  if (tpXML != txmlNFSe) return;
  pr.RazaoSocial = s.Texto("RazaoSocial");
  pr.IdentificacaoPrestador.CpfCnpj = s.Texto("CNPJ");
  pr.IdentificacaoPrestador.InscricaoMunicipal = s.Texto("InscricaoMunicipal");
  pr.IdentificacaoPrestador.InscricaoEstadual = s.Texto("InscricaoEstadual");
  bool ok = true;
  n.OptanteSimplesNacional = ProvedorIni().StrToSimNao(ok, s.Texto("OptanteSN", "1"));
  s.DataSePreenchida("DataOptanteSimplesNacional", n.DataOptanteSimplesNacional);
}

// The first gap ends the list: with sections Email1 and Email3 but no Email2, one address is read.
void TNFSeR_Conam::LerINIListaEmail(const TMemIniFile& AINIRec) {
  TNFSe& n = NFSeIni();
  // The numbering holds one digit: Email1 to Email9.
  for (int i = 1; i <= 9; ++i) {
    const std::string email = AINIRec.ReadString(NomeSecaoIni("Email", i, 1), "emailCC", "");
    if (email.empty() || email == "FIM") break;
    n.email.New()->emailCC = email;
  }
}

void TNFSeR_Conam::LerINIValoresNFSe(const TMemIniFile& AINIRec) {
  const TLeitorSecao s(AINIRec, "ValoresNFSe");
  if (!s.Existe()) return;
  TNFSe& n = NFSeIni();
  auto& v = n.Servico.Valores;
  auto& vn = n.ValoresNfse;
  // The key holds the amount of the services, as VlNFS does (the writer puts the
  // withheld ISS back): the net amount is that less the withheld ISS.
  const double servicos = s.Valor("ValorLiquidoNfse");
  // With 1000 in the key and 50 of withheld ISS the net amount is 950 while ValorServicos is 1000.
  // The test keeps a negative withheld amount from raising the net.
  vn.ValorLiquidoNfse = servicos - (v.ValorIssRetido > 0 ? v.ValorIssRetido : 0);
  vn.BaseCalculo = s.Valor("BaseCalculo");
  vn.Aliquota = s.Valor("Aliquota");
  vn.ValorIss = s.Valor("ValorIss");
  // These three replace what the Valores section gave. ValorIss is left out on purpose of the
  // copy: it stays 0 when ISS was withheld, while ValoresNfse holds the stated amount.
  v.ValorServicos = servicos;
  v.BaseCalculo = vn.BaseCalculo;
  v.Aliquota = vn.Aliquota;
}

}  // namespace vexa
