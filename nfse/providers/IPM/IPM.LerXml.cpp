/*
 * Turns the text of an IPM document into the invoice held by NFSe. The text is repaired and
 * parsed, the invoice element is located, its content decides between NFS-e and RPS, and then one
 * reader per group copies values into the shared invoice. The groups are not independent: later
 * readers use municipalities and totals that earlier ones stored, so their order matters. Derived
 * amounts are computed here from the figures read. Nodes belong to the document, which is cleared
 * at the end, so no reader may keep a pointer to one.
 */
#include "IPM.LerXml.hpp"

#include <string_view>
#include <vector>

#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConversao.TOM.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace ipm {

// Copies the text between the groups and skips each group with its tags: de marks where the next
// piece to keep starts, p the start tag found after it. A text with two groups therefore yields
// three pieces, the last one appended after the loop.
std::string RemoverGrupoCodigoHtml(const std::string& ATexto) {
  constexpr std::string_view kInicio = "<codigo_html>";
  constexpr std::string_view kFim = "</codigo_html>";
  size_t p = ATexto.find(kInicio);
  // The search for the start tag comes first, so the parse that tests well-formedness is spent
  // only on texts that hold such a group.
  if (p == std::string::npos || XmlBemFormado(ATexto)) return ATexto;
  std::string r;
  size_t de = 0;
  while (p != std::string::npos) {
    r.append(ATexto, de, p - de);
    const size_t f = ATexto.find(kFim, p + kInicio.size());
    // Without an end tag nothing after the start tag can be told apart from the HTML, so the rest
    // is dropped and the root closed by hand. This fits only a text whose open element at that
    // point is "retorno".
    if (f == std::string::npos) return r + "</retorno>";
    de = f + kFim.size();
    p = ATexto.find(kInicio, de);
  }
  r.append(ATexto, de, std::string::npos);
  return r;
}

}  // namespace ipm

namespace {

// The text filled on the left with zeros to the width; an empty or longer text as it is.
std::string ComZeros(const std::string& ATexto, size_t ALargura) {
  if (ATexto.empty() || ATexto.size() >= ALargura) return ATexto;
  return std::string(ALargura - ATexto.size(), '0') + ATexto;
}

// A date dd/mm/yyyy and a time hh:mm:ss (what follows a '-' in it, a zone, dropped);
// no date for an empty date. A text that is no date raises EConvertError.
TDateTime DataHora(const std::string& AData, const std::string& AHora) {
  if (AData.empty()) return 0;
  // "10:20:30-03:00" gives "10:20:30". Without a '-' find returns npos and substr keeps the whole
  // time. With an empty time the Trim below removes the blank left after the date.
  const std::string hora = AHora.substr(0, AHora.find('-'));
  return EncodeDataHora(Trim(AData + " " + hora), "DD/MM/YYYY");
}

// An NFS-e carries its number or its verification code in "nf".
bool DocumentoDeNFSe(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* nf = Filho(ANode, "nf");
  for (const char* tag : {"numero", "numero_nfse", "codigo_autenticidade", "cod_verificador_autenticidade"})
    if (!LerStr(nf, tag).empty()) return true;
  return false;
}

}  // namespace

// Callers that can raise an alert pass AConhecido; the others just take the code. An empty code
// counts as known, so an absent element raises no alert.
std::string TNFSeR_IPM::CodigoIBGE(const std::string& ACodigo, bool* AConhecido) {
  if (AConhecido) *AConhecido = true;
  if (ACodigo.empty()) return {};
  // Layout 1.2 states the seven-digit IBGE code itself; TOM codes have four digits.
  if (ACodigo.size() == 7 && OnlyNumber(ACodigo) == ACodigo) return ACodigo;
  const std::string ibge = CodTOMToCodIBGE(ACodigo);
  // "-1" is the table's answer for a code it does not hold.
  if (ibge != "-1") return ibge;
  if (AConhecido) *AConhecido = false;
  return ACodigo;
}

// The alert shows the code as the document states it, hence the separate copy of the text read.
std::string TNFSeR_IPM::LerCodigoMunicipio(const TVexaXmlNode* ANode, std::string_view AElemento) {
  const std::string codigo = LerStr(ANode, AElemento);
  bool conhecido = true;
  const std::string r = CodigoIBGE(codigo, &conhecido);
  if (!conhecido) AlertarCodigo(AElemento, codigo);
  return r;
}

bool TNFSeR_IPM::LerXml() {
  if (!NFSe || !FPAOwner()) throw Exception("TNFSeR_IPM.LerXml: NFSe ou provedor não informado");
  if (Arquivo.empty()) throw Exception("Arquivo xml não carregado.");
  // Done before any element is read, and after the provider check above it.
  LerParamsTabIni(true);
  // The HTML group has to go before the text is loaded: its markup is what can make the answer
  // impossible to parse.
  Arquivo = NormatizarXml(ipm::RemoverGrupoCodigoHtml(Arquivo));
  Document().Clear();
  Document().LoadFromXml(Arquivo);
  const TVexaXmlNode* raiz = Document().Root();
  if (!raiz) throw Exception("Arquivo xml vazio.");
  // An answer wraps the invoice in another root, while an RPS has "nfse" as the root itself; in
  // the second case no such child is found and the root is used.
  const TVexaXmlNode* nfse = Filho(raiz, "nfse");
  if (!nfse) nfse = raiz;
  // The kind comes from the content, not from the caller, and is stored in both the reader and the
  // invoice before the groups are read.
  tpXML = DocumentoDeNFSe(nfse) ? txmlNFSe : txmlRPS;
  NFSe->tpXML = tpXML;
  LerXmlNfse(nfse);
  // Invalidates raiz, nfse and every other node pointer taken from this document.
  Document().Clear();
  return true;
}

// The order carries data. LerItens needs the taker's municipality from LerTomador to settle the
// incidence, and LerNota needs the withheld ISS summed by LerItens for the net value. LerNota also
// follows LerRps so that the issue date of the NFS-e can replace the date of the RPS.
void TNFSeR_IPM::LerXmlNfse(const TVexaXmlNode* ANode) {
  LerRps(ANode);
  LerTomador(ANode);
  LerPrestador(ANode);
  LerItens(ANode);
  LerNota(ANode);
  LerFormaPagamento(ANode);
  ipm::LerIBSCBS(*this, Filho(ANode, "IBSCBS"), NFSe->IBSCBS);
  LerGenericos(ANode);
}

void TNFSeR_IPM::LerRps(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* rps = Filho(ANode, "rps");
  if (!rps) return;
  TNFSe& f = *NFSe;
  f.DataEmissao =
      DataHora(LerStr(rps, "data_emissao_recibo_provisorio"), LerStr(rps, "hora_emissao_recibo_provisorio"));
  // Kept apart because LerNota may later overwrite DataEmissao with the date of the NFS-e;
  // DataEmissaoRps still holds the date of the RPS.
  f.DataEmissaoRps = f.DataEmissao;
  f.IdentificacaoRps.Numero = LerStr(rps, "nro_recibo_provisorio");
  f.IdentificacaoRps.Serie = LerStr(rps, "serie_recibo_provisorio");
}

void TNFSeR_IPM::LerTomador(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* tomador = Filho(ANode, "tomador");
  if (!tomador) return;
  auto& t = NFSe->Tomador;
  auto& id = t.IdentificacaoTomador;
  auto& e = t.Endereco;
  bool ok = false;
  t.RazaoSocial = LerStr(tomador, "nome_razao_social");
  t.NomeFantasia = LerStr(tomador, "sobrenome_nome_fantasia");
  // ok only satisfies the signature of the conversion; it is not examined here.
  e.EnderecoInformado = FPAOwner()->StrToSimNaoOpc(ok, LerStr(tomador, "endereco_informado"));
  e.Endereco = LerStr(tomador, "logradouro");
  e.Numero = LerStr(tomador, "numero_residencia");
  e.Complemento = LerStr(tomador, "complemento");
  e.PontoReferencia = LerStr(tomador, "ponto_referencia");
  e.Bairro = LerStr(tomador, "bairro");
  e.CEP = LerStr(tomador, "cep");
  id.CpfCnpj = OnlyNumber(LerStr(tomador, "cpfcnpj"));

  const std::string tipo = LerStr(tomador, "tipo");
  const std::string cidade = LerStr(tomador, "cidade");
  // A foreign taker has no municipality code, so the city is stored as text, and neither the
  // document padding nor the taker type below applies.
  if (tipo == "E") {
    id.DocEstrangeiro = LerStr(tomador, "identificador");
    e.UF = LerStr(tomador, "estado");
    e.xPais = LerStr(tomador, "pais");
    e.xMunicipio = cidade;
  } else {
    // One character that is not a digit makes the city a name. An empty city takes the other
    // branch, where the code becomes empty as well.
    if (!cidade.empty() && OnlyNumber(cidade) != cidade) {
      // A municipality given by its name.
      e.CodigoMunicipio.clear();
      e.xMunicipio = cidade;
    } else {
      e.CodigoMunicipio = LerCodigoMunicipio(tomador, "cidade");
      std::string uf;
      e.xMunicipio = ObterNomeMunicipioUF(StrToIntDef(e.CodigoMunicipio, 0), uf);
      // The state found with the municipality only fills a gap; a state already in the invoice
      // stays.
      if (e.UF.empty()) e.UF = uf;
    }
    // The document is padded by type: 14 digits for a company, 11 for a person. Any type other
    // than "E", "J" and "2", the empty one included, is read as a person.
    if (tipo == "J" || tipo == "2") {
      id.CpfCnpj = ComZeros(id.CpfCnpj, 14);
      // The provider's municipality as this document gives it, else as the invoice holds it.
      const TVexaXmlNode* prestador = Filho(ANode, "prestador");
      // LerPrestador has not run yet, so the provider's city is read straight from the document.
      // The code is converted without asking whether it is known, which leaves the alert for an
      // unknown one to LerPrestador and avoids a second one.
      const std::string municipioPrestador = Filho(prestador, "cidade")
                                                 ? CodigoIBGE(LerStr(prestador, "cidade"))
                                                 : NFSe->Prestador.Endereco.CodigoMunicipio;
      // Both sides are in the form CodigoIBGE gives, so they can be compared as text. A taker
      // whose municipality came as a name has an empty code and counts as outside the
      // municipality.
      id.Tipo = !e.CodigoMunicipio.empty() && e.CodigoMunicipio == municipioPrestador ? tpPJdoMunicipio
                                                                                        : tpPJforaMunicipio;
    } else {
      id.CpfCnpj = ComZeros(id.CpfCnpj, 11);
      id.Tipo = tpPF;
    }
    id.InscricaoEstadual = LerStr(tomador, "ie");
  }
  t.Contato.DDD = LerStr(tomador, "ddd_fone_comercial");
  t.Contato.Telefone = LerStr(tomador, "fone_comercial");
  t.Contato.Email = LerStr(tomador, "email");
}

void TNFSeR_IPM::LerPrestador(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* prestador = Filho(ANode, "prestador");
  if (!prestador) return;
  auto& p = NFSe->Prestador;
  // A CPF (11 digits) stays a CPF; anything else is a CNPJ.
  const std::string documento = OnlyNumber(LerStr(prestador, "cpfcnpj"));
  p.IdentificacaoPrestador.CpfCnpj = documento.size() == 11 ? documento : ComZeros(documento, 14);
  // Goes through the same conversion as the taker's city, this time with the alert for a code the
  // table lacks.
  p.Endereco.CodigoMunicipio = LerCodigoMunicipio(prestador, "cidade");
  std::string uf;
  p.Endereco.xMunicipio = ObterNomeMunicipioUF(StrToIntDef(p.Endereco.CodigoMunicipio, 0), uf);
  if (p.Endereco.UF.empty()) p.Endereco.UF = uf;
}

void TNFSeR_IPM::LerItens(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* itens = Filho(ANode, "itens");
  if (!itens) return;
  auto& s = NFSe->Servico;
  auto& v = s.Valores;
  auto& p = *FPAOwner();
  // The loop below adds to these totals, so they start from zero; otherwise reading a document
  // into an invoice that already has values would count them twice.
  v.ValorIssRetido = 0;
  v.BaseCalculo = 0;
  v.ValorIss = 0;
  v.ValorInss = 0;
  v.Aliquota = 0;
  s.ItemServico.Clear();

  std::vector<TVexaXmlNode*> listas = Filhos(itens, "lista");
  // The items may be named "item" instead; that name is tried only when there is no "lista".
  if (listas.empty()) listas = Filhos(itens, "item");
  bool ok = false;
  for (const TVexaXmlNode* lista : listas) {
    auto& it = *s.ItemServico.New();
    it.TribMunPrestador = p.StrToSimNao(ok, LerStr(lista, "tributa_municipio_prestador"));
    it.CodMunPrestacao = LerCodigoMunicipio(lista, "codigo_local_prestacao_servico");
    // Padded before the description is looked up on the next line, which uses the four-digit form.
    it.ItemListaServico = ComZeros(LerStr(lista, "codigo_item_lista_servico"), 4);
    it.xItemListaServico = ItemListaServicoDescricao(it.ItemListaServico);
    it.TipoUnidade = StrToUnidade(ok, LerStr(lista, "unidade_codigo"));
    it.CodigoCnae = ComZeros(LerStr(lista, "codigo_atividade"), 9);
    // Quantity and unit price are read with up to ten decimals, since their product below gives
    // the total and early rounding would show in it.
    it.Quantidade = LerDec(lista, "unidade_quantidade", tcDe10);
    it.ValorUnitario = LerDec(lista, "unidade_valor_unitario", tcDe10);
    it.Descricao = RestaurarQuebras(LerStr(lista, "descritivo"));
    it.Aliquota = LerDec(lista, "aliquota_item_lista_servico", tcDe4);
    it.SituacaoTributaria = LerInt(lista, "situacao_tributaria");
    it.ValorTributavel = LerDec(lista, "valor_tributavel");
    it.ValorDeducoes = LerDec(lista, "valor_deducao");
    // The taxable value is the base as it stands. The deduction is stored beside it and not
    // subtracted.
    it.BaseCalculo = it.ValorTributavel;
    it.ValorISSRetido = LerDec(lista, "valor_issrf");
    // The element the layout writes; its former name when that is what the document has.
    it.DescontoIncondicionado =
        LerDec(lista, Filho(lista, "valor_desconto_incondicional") ? "valor_desconto_incondicional"
                                                                   : "ValorDescontoIncondicional");
    it.ValorTotal = it.ValorUnitario * it.Quantidade;
    // The rate is a percentage: a base of 1000 at 2.5 gives 1000 * 2.5 / 100 = 25.
    it.ValorISS = it.Aliquota * it.BaseCalculo / 100;
    it.CodCNO = LerStr(lista, "cno");

    // The invoice has one rate, so with several items the rate of the last one remains, while the
    // amounts below are summed.
    v.Aliquota = it.Aliquota;
    v.ValorIssRetido += it.ValorISSRetido;
    v.BaseCalculo += it.BaseCalculo;
    v.ValorIss += it.ValorISS;
    // This sum lasts only when the document has no "nf" group; LerNota replaces it with the value
    // stated there.
    v.ValorInss += LerDec(lista, "valor_inss");
  }
  if (v.ValorIssRetido > 0) v.IssRetido = stRetencao;
  // The lines below read the first item, which must exist.
  if (listas.empty()) return;

  const auto& primeiro = *s.ItemServico[0];
  s.CodigoMunicipio = primeiro.CodMunPrestacao;
  // An item not taxed in the provider's municipality has its incidence at the taker's, otherwise
  // at the place of the service. A code that is not a number gives 0.
  s.MunicipioIncidencia = StrToIntDef(
      primeiro.TribMunPrestador == snNao ? NFSe->Tomador.Endereco.CodigoMunicipio : s.CodigoMunicipio, 0);
  // "name/UF" of a municipality the catalogue knows; none for any other code.
  s.MunicipioPrestacaoServico = NomeMunicipioUFCatalogo(s.MunicipioIncidencia);
  s.xMunicipioIncidencia = s.MunicipioPrestacaoServico;
}

void TNFSeR_IPM::LerNota(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* nf = Filho(ANode, "nf");
  if (!nf) return;
  TNFSe& f = *NFSe;
  f.Numero = LerStr(nf, "numero");
  f.CodigoVerificacao = LerStr(nf, "codigo_autenticidade");
  // The second name of the verification code is tried only when the first is empty, so a document
  // holding both keeps "codigo_autenticidade".
  if (f.CodigoVerificacao.empty()) f.CodigoVerificacao = LerStr(nf, "cod_verificador_autenticidade");
  f.Link = LerLink(nf, "link_nfse");
  f.Competencia = LerData(nf, "data_fato_gerador", tcDatVcto);
  // An empty "numero" points to the other form of the group, with number, series, date and time
  // under names ending in "nfse". In that form DataEmissao is replaced even after LerRps has set
  // it.
  if (f.Numero.empty()) {
    f.Numero = LerStr(nf, "numero_nfse");
    f.SeriePrestacao = LerStr(nf, "serie_nfse");
    f.DataEmissao = DataHora(LerStr(nf, "data_nfse"), LerStr(nf, "hora_nfse"));
  }
  bool ok = false;
  // "C" in "situacao" decides alone; only without it is the situation code of the NFS-e converted.
  f.SituacaoNfse =
      LerStr(nf, "situacao") == "C" ? snCancelado : StrToStatusNFSe(ok, LerStr(nf, "situacao_codigo_nfse"));
  f.OutrasInformacoes = RestaurarQuebras(LerStr(nf, "observacao"));

  auto& v = f.Servico.Valores;
  v.ValorServicos = LerDec(nf, "valor_total");
  v.ValorIr = LerDec(nf, "valor_ir");
  v.ValorInss = LerDec(nf, "valor_inss");
  v.ValorCsll = LerDec(nf, "valor_contribuicao_social");
  v.ValorPis = LerDec(nf, "valor_pis");
  v.ValorCofins = LerDec(nf, "valor_cofins");
  v.DescontoIncondicionado = LerDec(nf, "valor_desconto");

  // Uses the five amounts read just above, so it must stay after them.
  v.RetencoesFederais = v.ValorPis + v.ValorCofins + v.ValorInss + v.ValorIr + v.ValorCsll;
  // Example: services 1000, federal withholdings 61.50, unconditional discount 50, ISS withheld 20
  // and the rest zero give 1000 - 131.50 = 868.50. The withheld ISS comes from LerItens;
  // deductions and the conditional discount are not read here and count as the invoice holds them.
  v.ValorLiquidoNfse = v.ValorServicos - (v.RetencoesFederais + v.ValorDeducoes + v.DescontoCondicionado +
                                          v.DescontoIncondicionado + v.ValorIssRetido);
  // Only discounts reduce this total, not withholdings: with the same figures it is 1000 - 50 =
  // 950.
  v.ValorTotalNotaFiscal = v.ValorServicos - v.DescontoCondicionado - v.DescontoIncondicionado;

  // Layout 1.2: the invoice's IBS/CBS values (the NFS-e side of the group).
  LerXMLIBSCBSNFSe(Filho(nf, "IBSCBS"), f.infNFSe.IBSCBS);
}

void TNFSeR_IPM::LerFormaPagamento(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* forma = Filho(ANode, "forma_pagamento");
  if (!forma) return;
  auto& c = NFSe->CondicaoPagamento;
  bool ok = false;
  c.Condicao = FPAOwner()->StrToCondicaoPag(ok, LerStr(forma, "tipo_pagamento"));
  LerParcelas(Filho(forma, "parcelas"));
  // Counted from the instalments just read, not taken from the document, so LerParcelas has to run
  // first.
  c.QtdParcela = c.Parcelas.Count();
}

void TNFSeR_IPM::LerParcelas(const TVexaXmlNode* ANode) {
  // Emptied before the loop because LerParcela appends.
  NFSe->CondicaoPagamento.Parcelas.Clear();
  for (const TVexaXmlNode* parcela : Filhos(ANode, "parcela")) LerParcela(parcela);
}

void TNFSeR_IPM::LerParcela(const TVexaXmlNode* ANode) {
  auto& p = *NFSe->CondicaoPagamento.Parcelas.New();
  p.Parcela = LerStr(ANode, "numero");
  p.Valor = LerDec(ANode, "valor");
  p.DataVencimento = LerData(ANode, "data_vencimento", tcDatVcto);
}

void ipm::LerIBSCBS(TNFSeRClass& ALeitor, const TVexaXmlNode* ANode, TIBSCBSDPS& g) {
  if (!ANode) return;
  // The group as the layout writes it: never tpOper, indDest, the destination nor
  // gReeRepRes, so the invoice keeps what it holds of those. The base's reader of the
  // whole group requires indDest.
  g.finNFSe = StrTofinNFSe(LerStr(ANode, "finNFSe"));
  g.indFinal = StrToindFinal(LerStr(ANode, "indFinal"));
  g.cIndOp = LerStr(ANode, "cIndOp");
  // LerXMLgRefNFSe receives the whole list for each reference, so the list is emptied once, before
  // the loop and not inside it.
  g.gRefNFSe.Clear();
  for (const TVexaXmlNode* ref : Filhos(Filho(ANode, "gRefNFSe"), "refNFSe")) ALeitor.LerXMLgRefNFSe(ref, g.gRefNFSe);
  g.tpEnteGov = StrTotpEnteGov(LerStr(ANode, "tpEnteGov"));
  ALeitor.LerXMLImovel(Filho(ANode, "imovel"), g.imovel);
  ALeitor.LerXMLIBSCBSValores(Filho(ANode, "valores"), g.valores);
}

void TNFSeR_IPM::LerGenericos(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* genericos = Filho(ANode, "genericos");
  if (!genericos) return;
  auto& lista = NFSe->Genericos;
  // Reached only when the group exists; a document without it leaves the invoice's free fields
  // alone.
  lista.Clear();
  for (const TVexaXmlNode* linha : Filhos(genericos, "linha")) {
    auto& g = *lista.New();
    g.Titulo = RestaurarQuebras(LerStr(linha, "titulo"));
    g.Descricao = RestaurarQuebras(LerStr(linha, "descricao"));
  }
}

}  // namespace vexa
